#!/usr/bin/env bash
# udev itself reads the installed rules: udev_rules.sh RULES-DIR. In a private
# mount namespace the rules stand in /run/udev/rules.d beside the system's own,
# and `udevadm test` runs on emulated USB devices (umockdev) for every id the
# rules name and for two they do not. udev must read the files without a
# complaint; every named device gets the seat's access (TAG uaccess), each
# scanner is also marked for SANE (libsane_matched=yes) before Debian's SANE
# rules read the mark, so that their rule keeps it awake (USB autosuspend
# off: power/control "on"), and the others get neither. Without Debian's
# 60-libsane1.rules on the system a stand-in of its rule takes its place.
# Exit status 77 (skipped) where no mount namespace can be made.
set -euo pipefail
rules=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "udev_rules: $*" >&2; exit 1; }

# One emulated USB device: its sysfs path and what it is expected to get
# ("scanner", "seat" or "nothing").
n=0
devices=()
device() {
  n=$((n + 1))
  local path=/devices/pci0000:00/0000:00:14.0/usb1/1-$n
  printf 'P: %s\nN: bus/usb/001/%03d\nE: DEVNAME=/dev/bus/usb/001/%03d\nE: DEVTYPE=usb_device\nE: DRIVER=usb\n' \
    "$path" "$n" "$n" >> "$work/devices.umockdev"
  printf 'E: PRODUCT=%x/%x/100\nE: SUBSYSTEM=usb\nE: BUSNUM=001\nE: DEVNUM=%03d\nA: idVendor=%s\nA: idProduct=%s\n' \
    "0x$1" "0x$2" "$n" "$1" "$2" >> "$work/devices.umockdev"
  printf 'A: busnum=1\nA: devnum=%d\nA: bDeviceClass=00\nA: power/control=auto\n\n' "$n" >> "$work/devices.umockdev"
  devices+=("/sys$path $3 $1:$2")
}
for file in "$rules"/*.rules; do
  kind=seat
  [ "$(basename "$file")" = 59-vexo-scanners.rules ] && kind=scanner
  while read -r vendor product; do
    device "$vendor" "$product" "$kind"
  done < <(sed -n 's/.*ATTR{idVendor}=="\([0-9a-f]*\)".*ATTR{idProduct}=="\([0-9a-f]*\)".*/\1 \2/p' "$file")
done
[ "$n" -gt 0 ] || fail "the rules in $rules name no device"
# The scanners' vendor with a product of no rule, and a hub.
device 0638 ffff nothing
device 1d6b 0002 nothing

printf '%s\n' "${devices[@]}" > "$work/devices.txt"
sane_rules=60-libsane1.rules
stand_in=
if [ ! -e /usr/lib/udev/rules.d/$sane_rules ] && [ ! -e /lib/udev/rules.d/$sane_rules ]; then
  echo "udev_rules: no Debian $sane_rules here: a stand-in of its autosuspend rule takes its place"
  printf '%s\n' 'ENV{DEVTYPE}=="usb_device", ENV{libsane_matched}=="yes", TEST=="power/control", ATTR{power/control}="on"' \
    > "$work/$sane_rules"
  stand_in="cp '$work/$sane_rules' /run/udev/rules.d/"
fi
cat > "$work/namespace.sh" << EOF
set -e
mount -t tmpfs none /run
mkdir -p /run/udev/rules.d
cp "$rules"/*.rules /run/udev/rules.d/
$stand_in
while read -r syspath kind ids; do
  echo "== \$syspath \$kind \$ids"
  udevadm test --action=add "\$syspath" 2>&1
done < "$work/devices.txt"
EOF
if [ "$(id -u)" = 0 ]; then
  namespace=(unshare --mount --propagation private)
else
  namespace=(unshare --user --map-root-user --mount --propagation private)
fi
if ! "${namespace[@]}" true 2> /dev/null; then
  echo "udev_rules: no mount namespace can be made here: skipped"
  exit 77
fi
"${namespace[@]}" umockdev-run -d "$work/devices.umockdev" -- sh "$work/namespace.sh" > "$work/out.txt" 2>&1 ||
  { tail -n 40 "$work/out.txt"; fail "udevadm test failed"; }

# udev names the file and line of every rule it cannot read: no file in
# /run/udev/rules.d (every one the packages install) may be named.
if grep -E "^/run/udev/rules.d/[^/:]+:[0-9]+" "$work/out.txt" | sort -u > "$work/complaints.txt"; then
  cat "$work/complaints.txt" >&2
  fail "udev does not read the rules cleanly"
fi
for file in "$rules"/*.rules; do
  grep -q "^Reading rules file: /run/udev/rules.d/$(basename "$file")$" "$work/out.txt" ||
    fail "udev did not read $(basename "$file")"
done
# Each device's properties, from its own section of the output.
awk '/^== /{file=sprintf("%s/dev%d.txt", dir, ++i)} {print > file}' dir="$work" "$work/out.txt"
i=0
while read -r syspath kind ids; do
  i=$((i + 1))
  out="$work/dev$i.txt"
  head -1 "$out" | grep -qF "$syspath" || fail "the output of $ids is out of order"
  tags=$(sed -n 's/^TAGS=//p' "$out")
  matched=$(sed -n 's/^libsane_matched=//p' "$out")
  awake=no
  grep -qE "/$sane_rules:[0-9]+ ATTR '$syspath/power/control' writing 'on'" "$out" && awake=yes
  case $kind in
    scanner) [[ $tags == *:uaccess:* && $matched == yes ]] || fail "scanner $ids: TAGS=$tags libsane_matched=$matched"
      [ $awake = yes ] || fail "scanner $ids: $sane_rules did not turn its autosuspend off (it ran before the mark)" ;;
    seat) [[ $tags == *:uaccess:* ]] || fail "device $ids: TAGS=$tags, no uaccess" ;;
    nothing) [[ $tags != *:uaccess:* && -z $matched && $awake == no ]] ||
      fail "unnamed device $ids: TAGS=$tags libsane_matched=$matched autosuspend off: $awake" ;;
  esac
  echo "udev_rules: $ids ($kind): TAGS=$tags${matched:+ libsane_matched=$matched}${matched:+ autosuspend off: $awake}"
done < "$work/devices.txt"
