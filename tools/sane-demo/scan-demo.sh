#!/usr/bin/env bash
# The suite's main job: scanimage scans a duplex batch through the SANE
# backend as `cmake --install` lays it out, from the emulated USB scanner with
# the real low-level driver, and, while that driver's scan engine is still
# being built, from the test stand-in driver over the network entry.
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

echo "-- installed: $(cd "$root" && find . -type f -o -type l | sort | tr '\n' ' ')"
echo "-- scanimage -L with the emulated scanner attached:"
"$emu" --model CRm140 --log "$out/emulator.log" -- "${sane_env[@]}" scanimage -L | tee "$out/devices.txt"
usb=$(sed -n "s/^device \`\(vexo_adv:Vexo G series:[^']*\)'.*/\1/p" "$out/devices.txt" | head -1)
if [ -n "$usb" ]; then
  "$emu" --model CRm140 -- "${sane_env[@]}" scanimage -A -d "$usb" > "$out/options.txt" 2>/dev/null || true
  echo "-- $(grep -c '^ *-' "$out/options.txt") options of $usb written to $out/options.txt"
  echo "-- a batch from $usb through the low-level driver OvrLLD:"
  if (cd "$out" && "$emu" --model CRm140 -- "${sane_env[@]}" scanimage -d "$usb" --source 'ADF Front' \
        --mode Gray --resolution 150 --batch=usb-page%d.pnm --batch-count=2); then
    echo "   scanned through the low-level driver"
  else
    echo "   the low-level driver answers without its scan engine yet (the page read functions are not"
    echo "   exported): the backend reports SANE_STATUS_UNSUPPORTED and scans nothing"
  fi
fi

stub="$build/tests/sane/libvexo_stub_ovr_driver.so"
if [ -f "$stub" ]; then
  echo "-- duplex batch through the backend with the test stand-in driver (synthetic pages):"
  stand="$out/standin"
  mkdir -p "$stand/lib/vexo_adv" "$stand/etc/sane.d" "$out/home/Documents/Nuvik"
  cp "$backend_dir/libsane-vexo_adv.so.1" "$stand/lib/"
  cp "$backend_dir/vexo_adv/libImvara.so_x64_1.0_vexo_adv" "$backend_dir/vexo_adv/libOvrCMS.so_x64" "$stand/lib/vexo_adv/"
  cp "$stub" "$stand/lib/vexo_adv/StandIn_x64.so.1.0"
  echo '"StandIn" 0638 2C73 "Document Scanner" "Vexo stand-in"' > "$stand/etc/sane.d/DeviceList_vexo_adv.conf"
  mkdir -p "$stand/saneconf" && echo vexo_adv > "$stand/saneconf/dll.conf"
  printf '{\n "VendorName" : "Vexo",\n "ProductName" : "Vexo stand-in",\n "SerialNo" : "STUB0001",\n "VID" : "0638",\n "PID" : "2C73"\n}\n' \
    > "$out/home/Documents/Nuvik/Nuvik.json"
  printf 'sides 6\nwidth 2480\nlength 3508\n' > "$stand/driver.conf"
  (cd "$pages" && env SANE_CONFIG_DIR="$stand/saneconf" LD_LIBRARY_PATH="$stand/lib" VEXO_SYSROOT="$stand" \
      HOME="$out/home" VEXO_STUB_DRIVER_CONF="$stand/driver.conf" \
      scanimage -d vexo_adv:netscan:0638:2C73 --source 'ADF Duplex' --mode Color --resolution 200 \
      --format=png --batch=page%d.png)
  echo "-- wrote $(ls "$pages" | wc -l) pages to $pages; the backend's counter logs:"
  for f in BlankPage_vexo_adv.log Additional_Scan_Result.log; do
    [ -f "$out/home/$f" ] && sed "s|^|   $f: |" "$out/home/$f"
  done
fi
