#!/usr/bin/env bash
# Checks the suite's Debian packages as scripts/packages built them:
# check-packages.sh PACKAGE-DIR BUILD-DIR (the release tree they were made from,
# whose scanner emulator serves the scans). lintian finds no error; every
# library that a package's programs and libraries load comes from the package
# itself or from a package its Depends names; its files under /etc are its
# configuration files; the files lie where the README's installation puts them
# with the prefix /usr; dpkg installs all of them into a scratch root and apt
# resolves them on this system; and from that installation, in a mount
# namespace that lays it over the system's SANE folders, a normal user with no
# variable set lists the emulated USB and network scanners with scanimage and
# scans a page.
set -euo pipefail
debs=$(cd "$1" && pwd) build=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check-packages: $*" >&2; exit 1; }
arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
packages=(libsane-vexo-adv vexo-pallex vexo-card-tool libfqxrarod1 libtrm55hid1 libpelofinger1)

declare -A deb
for p in "${packages[@]}"; do
  files=("$debs/${p}"_*_"$arch".deb)
  [ -f "${files[0]}" ] || fail "no package $p in $debs"
  deb[$p]=${files[0]}
  mkdir -p "$work/files/$p"
  dpkg-deb -x "${deb[$p]}" "$work/files/$p"
done
[ "$(find "$debs" -name '*.deb' | wc -l)" -eq "${#packages[@]}" ] || fail "other packages than ${packages[*]} in $debs"

echo "== lintian"
lintian --fail-on error --tag-display-limit 0 "${deb[@]}" || fail "lintian reports errors"

echo "== dependencies and configuration files"
# The system package that holds a library a file needs ("" when none does).
# With the merged /usr, dpkg knows the file under /lib or under /usr/lib.
owner() {
  local path candidate
  path=$(ldconfig -p | awk -v lib="$1" -v dir="$multiarch" '$1 == lib && $NF ~ dir {print $NF; exit}')
  [ -n "$path" ] || return 0
  for candidate in "$path" "${path#/usr}" "/usr$path"; do
    dpkg -S "$candidate" 2> /dev/null | head -1 | cut -d: -f1 && return 0
  done
}
declare -A holders
for p in "${packages[@]}"; do
  root="$work/files/$p"
  depends=$(dpkg-deb -f "${deb[$p]}" Depends | tr ',|' '\n\n' | sed 's/(.*)//; s/ //g; s/:.*//')
  own=$(find "$root" \( -type f -o -type l \) -printf '%f\n')
  while IFS= read -r -d '' file; do
    readelf -h "$file" > /dev/null 2>&1 || continue
    for lib in $(readelf -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
      grep -qxF "$lib" <<< "$own" && continue
      [ -n "${holders[$lib]+set}" ] || holders[$lib]=$(owner "$lib")
      holder=${holders[$lib]}
      [ -n "$holder" ] || fail "$p: ${file#"$root"} needs $lib, which no installed package holds"
      grep -qxF "$holder" <<< "$depends" || fail "$p: ${file#"$root"} needs $lib from $holder, not in Depends"
    done
  done < <(find "$root" -type f -print0)
  etc=$( (cd "$root" && find etc -type f 2> /dev/null | sed 's|^|/|' | sort) || true)
  conffiles=$(dpkg-deb --info "${deb[$p]}" conffiles 2> /dev/null | sort || true)
  [ "$etc" = "$conffiles" ] || fail "$p: files under /etc ($etc) differ from its conffiles ($conffiles)"
done

echo "== layout"
sane=usr/lib/$multiarch/sane
layout=(
  "vexo-pallex usr/lib/vexo/VexoPallex"
  "vexo-pallex usr/bin/VexoPallex -> ../lib/vexo/VexoPallex"
  "vexo-pallex usr/lib/vexo/models/dbnet_op.onnx"
  "vexo-pallex usr/lib/vexo/models/angle_op.onnx"
  "vexo-pallex usr/lib/vexo/models/crnn_lite_op.onnx"
  "vexo-pallex usr/lib/vexo/models/keys.txt"
  "vexo-pallex usr/share/man/man1/VexoPallex.1.gz"
  "vexo-card-tool usr/lib/vexo/VexoReadSSCard"
  "vexo-card-tool usr/bin/VexoReadSSCard -> ../lib/vexo/VexoReadSSCard"
  "vexo-card-tool usr/lib/vexo/lib/libCardeon.so"
  "vexo-card-tool usr/lib/vexo/lib/libTelvane.so"
  "vexo-card-tool usr/lib/vexo/lib/libQuenvo.so"
  "vexo-card-tool usr/lib/vexo/lib/libWelkor.so"
  "vexo-card-tool usr/lib/vexo/lib/libTelvaneKeyboard.so"
  "vexo-card-tool usr/lib/vexo/lib/libTelvaneHsm.so"
  "vexo-card-tool usr/lib/vexo/lib/Cardeon.ini -> /etc/vexo/Cardeon.ini"
  "vexo-card-tool etc/vexo/Cardeon.ini"
  "vexo-card-tool lib/udev/rules.d/60-vexo-card-terminals.rules"
  "vexo-card-tool usr/share/man/man1/VexoReadSSCard.1.gz"
  "libsane-vexo-adv $sane/libsane-vexo_adv.so.1 -> libsane-vexo_adv.so.1.0.300"
  "libsane-vexo-adv $sane/vexo_adv/libImvara.so_x64_1.0_vexo_adv"
  "libsane-vexo-adv $sane/vexo_adv/libOvrCMS.so_x64"
  "libsane-vexo-adv $sane/vexo_adv/MRDAllDatabase"
  "libsane-vexo-adv etc/sane.d/dll.d/vexo_adv"
  "libsane-vexo-adv etc/sane.d/DeviceList_vexo_adv.conf"
  "libsane-vexo-adv etc/sane.d/DriverInfo_orvane.conf"
  "libsane-vexo-adv lib/udev/rules.d/59-vexo-scanners.rules"
  "libsane-vexo-adv usr/share/man/man5/sane-vexo_adv.5.gz"
  "libfqxrarod1 usr/lib/$multiarch/libFqxRarod.so.1 -> libFqxRarod.so.1.0"
  "libfqxrarod1 lib/udev/rules.d/60-vexo-idreader.rules"
  "libtrm55hid1 usr/lib/$multiarch/libTrm55hid.so.1 -> libTrm55hid.so.1.0"
  "libtrm55hid1 lib/udev/rules.d/60-vexo-hidreader.rules"
  "libpelofinger1 usr/lib/$multiarch/libPeloFinger.so.1 -> libPeloFinger.so.1.0"
  "libpelofinger1 lib/udev/rules.d/60-vexo-fingerprint.rules"
)
# Every model of the device list has its driver beside the backend.
while read -r model; do
  layout+=("libsane-vexo-adv $sane/vexo_adv/${model}_x64.so.1.0")
done < <(sed -n 's/^"\([^"]*\)".*/\1/p' "$work/files/libsane-vexo-adv/etc/sane.d/DeviceList_vexo_adv.conf")
# udev reads its rules in the byte order of their names: the scanners' SANE mark
# (libsane_matched) must come before Debian's SANE rules, which read it.
for rules in "$work"/files/libsane-vexo-adv/lib/udev/rules.d/*.rules; do
  first=$(printf '%s\n' "$(basename "$rules")" 60-libsane1.rules | LC_ALL=C sort | head -1)
  [ "$first" != 60-libsane1.rules ] || fail "$(basename "$rules") sorts after Debian's 60-libsane1.rules"
done
for entry in "${layout[@]}"; do
  read -r p path arrow target <<< "$entry"
  file="$work/files/$p/$path"
  if [ -n "${arrow:-}" ]; then
    [ "$(readlink "$file")" = "$target" ] || fail "$p: $path is not a link to $target"
  else
    [ -f "$file" ] || fail "$p: $path is missing"
  fi
done

echo "== dpkg into a scratch root, apt on this system"
scratch="$work/root"
mkdir -p "$scratch/var/lib/dpkg/info" "$scratch/var/lib/dpkg/updates"
: > "$scratch/var/lib/dpkg/status"
# The scratch root holds none of the dependencies; apt resolves them below.
dpkg --root="$scratch" --force-depends --force-not-root -i "${deb[@]}" > "$work/dpkg.log" 2>&1 ||
  { cat "$work/dpkg.log"; fail "dpkg cannot install the packages"; }
for p in "${packages[@]}"; do
  status=$(dpkg-query --admindir="$scratch/var/lib/dpkg" -W -f='${Status}' "$p")
  [ "$status" = "install ok installed" ] || fail "$p: dpkg left it $status"
done
dpkg-query --admindir="$scratch/var/lib/dpkg" -W -f='${Conffiles}\n' libsane-vexo-adv |
  grep -q "/etc/sane.d/DeviceList_vexo_adv.conf" || fail "dpkg did not register the backend's configuration files"
apt-get --simulate install "${deb[@]}" > "$work/apt.log" 2>&1 ||
  { cat "$work/apt.log"; fail "apt cannot install the packages on this system"; }

echo "== scanimage from the installation, as a normal user with no variable set"
if [ "$(id -u)" != 0 ]; then
  echo "check-packages: not root: the mount namespace cannot be made; scanimage was not run"
  exit 0
fi
emulator="$build/tools/scanner-emulator/vexo-scanner-emu"
home="$work/home"
mkdir -p "$home"
chown nobody:nogroup "$home"
chmod 755 "$work"
: > "$work/dll.conf"
# The system's other SANE backends are switched off in the namespace (an empty
# dll.conf): probing them all runs out of umockdev's table of open files.
cat > "$work/namespace.sh" << EOF
set -e
lib=/usr/lib/$multiarch/sane
mount -t overlay overlay -o lowerdir=$scratch\$lib:\$lib \$lib
mount -t overlay overlay -o lowerdir=$scratch/etc/sane.d:/etc/sane.d /etc/sane.d
mount --bind $work/dll.conf /etc/sane.d/dll.conf
cd $home
user() { setpriv --reuid=nobody --regid=nogroup --clear-groups env -i HOME=$home PATH=/usr/bin:/bin "\$@"; }
user $emulator --model CRm140 -- scanimage -L > usb.txt
user $emulator --generation 2 --front net -- scanimage -L > net.txt
user $emulator --model CRm140 --feeder 1 -- sh -c \
  'scanimage -d "\$(scanimage -f "%d%n")" --source "ADF Front" --mode Gray --resolution 100 --format=pnm -o page.pnm'
EOF
timeout 600 unshare --mount --propagation private sh "$work/namespace.sh" || fail "scanimage failed in the namespace"
cat "$home/usb.txt" "$home/net.txt"
grep -q "^device \`vexo_adv:Vexo G series:0638:2C73:" "$home/usb.txt" || fail "scanimage -L did not list the USB scanner"
grep -q "^device \`vexo_adv:netscan:0638:2D2B'" "$home/net.txt" || fail "scanimage -L did not list the network scanner"
[ "$(head -c 2 "$home/page.pnm")" = P5 ] || fail "the scan wrote no gray page"
[ "$(stat -c %U "$home/page.pnm")" = nobody ] || fail "the page was not scanned by the normal user"
echo "check-packages: ok"
