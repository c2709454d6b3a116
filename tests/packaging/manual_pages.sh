#!/usr/bin/env bash
# The installed manual pages: manual_pages.sh MAN-DIR SOURCE-DIR BUILD-DIR
# EMULATOR [SANITIZER-RUNTIME]. man reads each page without a warning; every
# option that the backend offers on the emulated USB scanner (the low-level
# driver) and on the emulated network scanner (the driver interface library),
# as `scanimage -A` lists them through the build's installed backend, appears
# in sane-vexo_adv(5), whose saned section names the Ctrl-C hang there; every
# mode of the card tool's table appears in VexoReadSSCard(1).
set -euo pipefail
man_dir=$1 source_dir=$2 build=$3 emulator=$4 runtime=${5:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "manual_pages: $*" >&2; exit 1; }

render() { MANWIDTH=250 man --warnings -l "$1" 2> "$work/warnings.txt"; }
for page in man5/sane-vexo_adv.5 man1/VexoReadSSCard.1 man1/VexoPallex.1; do
  [ -f "$man_dir/$page" ] || fail "$page is not installed"
  render "$man_dir/$page" > "$work/$(basename "$page").txt" || fail "man cannot read $page"
  if [ -s "$work/warnings.txt" ]; then
    cat "$work/warnings.txt" >&2
    fail "man warns about $page"
  fi
done

# The backend as the build installs it, found by scanimage through a
# configuration folder of its own.
DESTDIR="$work/root" cmake --install "$build" --component Unspecified > /dev/null
conf=$(dirname "$(find "$work/root" -name DeviceList_vexo_adv.conf)")
backend=$(find "$work/root" -name libsane-vexo_adv.so.1)
[ -d "$conf" ] && [ -n "$backend" ] || fail "the build installs no backend"
export SANE_CONFIG_DIR=$conf LD_LIBRARY_PATH=$(dirname "$backend") VEXO_SYSROOT=$(dirname "$(dirname "$conf")")
export HOME=$work ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0
# An instrumented backend needs its sanitizer runtime first in scanimage.
all_options='[ -z "$0" ] || export LD_PRELOAD="$0${LD_PRELOAD:+:$LD_PRELOAD}"
  device=${1:-$(scanimage -f "%d%n" | head -n 1)}
  scanimage -A -d "$device"'
timeout 300 "$emulator" --model CRm140 -- sh -c "$all_options" "$runtime" > "$work/usb.txt" 2> "$work/usb.err" ||
  { cat "$work/usb.err"; fail "scanimage -A failed on the emulated USB scanner"; }
timeout 300 "$emulator" --generation 2 --front net -- sh -c "$all_options" "$runtime" vexo_adv:netscan:0638:2D2B \
  > "$work/net.txt" 2> "$work/net.err" || { cat "$work/net.err"; fail "scanimage -A failed on the emulated network scanner"; }
for link in usb net; do
  grep -q "^All options specific to device" "$work/$link.txt" || fail "scanimage -A listed no options on the $link scanner"
done

# The option names scanimage lists: "--name VALUES", "--name[=(yes|no)]", a
# button's bare "--name", and the geometry's -l, -t, -x, -y.
listed() {
  sed -nE 's/^ +(--[A-Za-z0-9_-]+|-[ltxy])( .*|\[.*|)$/\1/p' "$work/usb.txt" "$work/net.txt" | sort -u
}
page="$work/sane-vexo_adv.5.txt"
missing=()
while read -r option; do
  case $option in
    -[ltxy]) grep -qE -- "(^|[ ,])$option(,|$)" "$page" || missing+=("$option") ;;
    *) grep -qE -- "(^|[^a-z0-9_-])$option([^a-z0-9_-]|$)" "$page" || missing+=("$option") ;;
  esac
done < <(listed)
[ ${#missing[@]} -eq 0 ] || fail "sane-vexo_adv(5) does not describe ${missing[*]}"
echo "manual_pages: sane-vexo_adv(5) describes the $(listed | wc -l) options scanimage lists"

# The saned section names what a user meets there: a Ctrl-C that scanimage's
# stop cannot get through while a page is read, and the page count that ends
# a batch instead.
saned=$(sed -n '/^SHARING A SCANNER THROUGH SANED$/,/^[A-Z]/p' "$page" | tr -s ' \n' '  ')
for text in "Ctrl-C does not stop" "trying to stop scanner" "Device busy" "--batch-count"; do
  grep -qF -- "$text" <<< "$saned" || fail "the saned section of sane-vexo_adv(5) does not name \"$text\""
done

modes=$(grep -oE '\{"SS[0-9]+", *Read' "$source_dir/cardtool/main.cpp" | grep -oE 'SS[0-9]+')
[ -n "$modes" ] || fail "read no mode from cardtool/main.cpp"
for mode in $modes; do
  grep -qE "^ +$mode +[A-Z]" "$work/VexoReadSSCard.1.txt" || fail "VexoReadSSCard(1) does not describe the mode $mode"
done
echo "manual_pages: VexoReadSSCard(1) describes the modes" $modes
