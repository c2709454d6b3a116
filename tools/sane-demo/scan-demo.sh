#!/usr/bin/env bash
# The suite's main job: scanimage scans a duplex batch through the SANE
# backend as `cmake --install` lays it out, from the emulated USB scanner
# (umockdev under the real libusb-1.0) with the real low-level driver OvrLLD.
#   scan-demo.sh BUILD-DIR OUT-DIR
# The pages go to OUT-DIR/scan, the installation and logs to OUT-DIR/sane.
set -euo pipefail
build=$(cd "$1" && pwd)
pages=$2/scan
out=$2/sane
rm -rf "$out" "$pages"
mkdir -p "$out/home" "$pages"
root="$out/root"
cmake --install "$build" --prefix "$root" > "$out/install.log"
backend_dir=$(dirname "$(find "$root" -name 'libsane-vexo_adv.so.1' | head -1)")
conf="$root/etc/sane.d"
emu="$build/tools/scanner-emulator/vexo-scanner-emu"
sane_env=(env SANE_CONFIG_DIR="$conf" LD_LIBRARY_PATH="$backend_dir" VEXO_SYSROOT="$root" HOME="$out/home")
sheets=3

echo "-- installed: $(cd "$root" && find . -type f -o -type l | sort | tr '\n' ' ')"
echo "-- scanimage -L with the emulated scanner attached:"
"$emu" --model CRm140 --log "$out/emulator.log" -- "${sane_env[@]}" scanimage -L | tee "$out/devices.txt"
usb=$(sed -n "s/^device \`\(vexo_adv:Vexo G series:[^']*\)'.*/\1/p" "$out/devices.txt" | head -1)
if [ -z "$usb" ]; then
  echo "scan-demo: scanimage lists no emulated scanner" >&2
  exit 1
fi
"$emu" --model CRm140 -- "${sane_env[@]}" scanimage -A -d "$usb" > "$out/options.txt" 2>/dev/null
echo "-- $(grep -c '^ *-' "$out/options.txt") options of $usb written to $out/options.txt"
echo "-- a duplex batch of $sheets sheets from $usb through the low-level driver OvrLLD:"
(cd "$pages" && "$emu" --model CRm140 --feeder "$sheets" --log "$out/scan-emulator.log" -- "${sane_env[@]}" \
    scanimage -d "$usb" --source 'ADF Duplex' --mode Color --resolution 200 --format=png --batch=page%d.png) \
  2> "$out/scanimage.txt" || { cat "$out/scanimage.txt" >&2; exit 1; }
tail -2 "$out/scanimage.txt" | sed 's/^/   /'
echo "-- wrote $(ls "$pages" | wc -l) pages to $pages (front and rear of each sheet, in page order):"
for f in "$pages"/*.png; do
  size=$(od -An -tu1 -j16 -N8 "$f" | awk '{print $1*16777216+$2*65536+$3*256+$4 " x " $5*16777216+$6*65536+$7*256+$8}')
  echo "   $(basename "$f"): $size pixels, $(stat -c %s "$f") bytes"
done
echo "-- the backend's counter logs in the scanning user's home folder:"
for f in BlankPage_vexo_adv.log Additional_Scan_Result.log; do
  [ -f "$out/home/$f" ] && sed "s|^|   $f: |" "$out/home/$f"
done
