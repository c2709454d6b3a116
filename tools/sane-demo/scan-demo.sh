#!/usr/bin/env bash
# The suite's main job: scanimage scans a duplex batch through the SANE
# backend as `cmake --install` lays it out, from the emulated USB scanner
# (umockdev under the real libusb-1.0) with the real low-level driver OvrLLD,
# one from the emulated network scanner (the direct network link over
# 127.0.0.1) with the real driver interface library OvrDrv, and a short one
# from the emulated network scanner of the earlier build's model
# (CRm120_DPI200with300X200) with that build of OvrDrv.
#   scan-demo.sh BUILD-DIR OUT-DIR
# The pages go to OUT-DIR/scan (the network scanners' to OUT-DIR/scan/network
# and OUT-DIR/scan/earlier),
# the installation and logs to OUT-DIR/sane.
set -euo pipefail
if [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
  cat <<'USAGE'
usage: scan-demo.sh BUILD-DIR OUT-DIR
Installs the SANE backend from BUILD-DIR into OUT-DIR/sane/root and scans a
duplex batch with scanimage from the emulated USB scanner (OvrLLD) and one
from the emulated network scanner (OvrDrv) into OUT-DIR/scan, and a short one
from the emulated scanner of the earlier OvrDrv build into OUT-DIR/scan/earlier.
  --help   print this text and exit
USAGE
  exit 0
fi
build=$(cd "$1" && pwd)
pages=$2/scan
out=$2/sane
rm -rf "$out" "$pages"
mkdir -p "$out/home" "$pages"
root="$out/root"
# The backend part of the install (the default component; the application
# and the card tool are parts of their own).
cmake --install "$build" --component Unspecified --prefix "$root" > "$out/install.log"
backend_dir=$(dirname "$(find "$root" -name 'libsane-vexo_adv.so.1' | head -1)")
conf="$root/etc/sane.d"
emu="$build/tools/scanner-emulator/vexo-scanner-emu"
sane_env=(env SANE_CONFIG_DIR="$conf" LD_LIBRARY_PATH="$backend_dir" VEXO_SYSROOT="$root" HOME="$out/home")
sheets=3

# Each PNG page of a folder with its size from the PNG header.
list_pages() {
  for f in "$1"/*.png; do
    size=$(od -An -tu1 -j16 -N8 "$f" | awk '{print $1*16777216+$2*65536+$3*256+$4 " x " $5*16777216+$6*65536+$7*256+$8}')
    echo "   $(basename "$f"): $size pixels, $(stat -c %s "$f") bytes"
  done
}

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
echo "-- a duplex batch of $sheets sheets (a 6 x 8 in document skewed 3 degrees on a dark backing) from $usb"
echo "   through the low-level driver OvrLLD, cropped and deskewed by the backend (background setting \"Black Background\"):"
(cd "$pages" && "$emu" --model CRm140 --feeder "$sheets" --document "angle=3,width=6,height=8,backing=dark" \
    --log "$out/scan-emulator.log" -- "${sane_env[@]}" \
    scanimage -d "$usb" --source 'ADF Duplex' --mode Color --resolution 200 --bg-setting 'Black Background' \
    --format=png --batch=page%d.png) \
  2> "$out/scanimage.txt" || { cat "$out/scanimage.txt" >&2; exit 1; }
tail -2 "$out/scanimage.txt" | sed 's/^/   /'
echo "-- wrote $(ls "$pages"/*.png | wc -l) pages to $pages (front and rear of each sheet, in page order):"
list_pages "$pages"
echo "-- scanimage -L with the emulated USB and network scanners attached:"
net_emu=("$emu" --generation 2 --front net --duplex-mode 4 --home "$out/home")
"$emu" --model CRm140 -- "${net_emu[@]}" -- "${sane_env[@]}" scanimage -L | tee "$out/devices-both.txt"
net=$(sed -n "s/^device \`\(vexo_adv:netscan:[^']*\)'.*/\1/p" "$out/devices-both.txt" | head -1)
if [ -z "$net" ]; then
  echo "scan-demo: scanimage lists no emulated network scanner" >&2
  exit 1
fi
echo "-- a duplex batch of $sheets sheets from $net through the driver interface library OvrDrv:"
mkdir -p "$pages/network"
(cd "$pages/network" && "${net_emu[@]}" --feeder "$sheets" --log "$out/net-emulator.log" -- "${sane_env[@]}" \
    scanimage -d "$net" --source 'ADF Duplex' --mode Color --resolution 200 -x 210 -y 279 --format=png \
    --batch=page%d.png) 2> "$out/scanimage-network.txt" || { cat "$out/scanimage-network.txt" >&2; exit 1; }
tail -2 "$out/scanimage-network.txt" | sed 's/^/   /'
echo "-- wrote $(ls "$pages/network" | wc -l) pages to $pages/network (front and rear of each sheet, in page order):"
list_pages "$pages/network"
echo "-- a short duplex batch from the earlier build's model through the earlier OvrDrv build:"
earlier_emu=("$emu" --generation 2 --front net --model CRm120_DPI200with300X200 --home "$out/home")
"${earlier_emu[@]}" -- "${sane_env[@]}" scanimage -L | tee "$out/devices-earlier.txt"
earlier=$(sed -n "s/^device \`\(vexo_adv:netscan:0638:2D2A\)'.*/\1/p" "$out/devices-earlier.txt" | head -1)
if [ -z "$earlier" ]; then
  echo "scan-demo: scanimage lists no emulated scanner of the earlier build" >&2
  exit 1
fi
mkdir -p "$pages/earlier"
(cd "$pages/earlier" && "${earlier_emu[@]}" --feeder 2 --log "$out/earlier-emulator.log" -- "${sane_env[@]}" \
    scanimage -d "$earlier" --source 'ADF Duplex' --mode Color --resolution 200 -x 210 -y 279 --format=png \
    --batch=page%d.png) 2> "$out/scanimage-earlier.txt" || { cat "$out/scanimage-earlier.txt" >&2; exit 1; }
tail -2 "$out/scanimage-earlier.txt" | sed 's/^/   /'
echo "-- wrote $(ls "$pages/earlier" | wc -l) pages to $pages/earlier (front and rear of each sheet, in page order):"
list_pages "$pages/earlier"
echo "-- the backend's counter logs in the scanning user's home folder:"
for f in BlankPage_vexo_adv.log Additional_Scan_Result.log; do
  [ -f "$out/home/$f" ] && sed "s|^|   $f: |" "$out/home/$f"
done
