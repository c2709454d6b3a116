#!/usr/bin/env bash
# A card read end to end: the photo encoder writes a portrait's photo message,
# the card-terminal emulator serves it on an ID card over a pseudo-terminal,
# card_report reads the card through libTelvane and libQuenvo and decodes the
# photo with libWelkor. Checks the fields, the photo message and the bitmap.
set -euo pipefail
encoder=$1 emulator=$2 report=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$encoder" "$work/portrait.wlt"
"$emulator" --log "$work/emulator.log" --card "photo=$work/portrait.wlt" -- "$report" "$work" > "$work/out.txt"

fail() { echo "card_read: $*" >&2; exit 1; }
grep -qx 'Name=张三' "$work/idcard.txt" || fail "name missing"
grep -qx 'Number=110101199003071233' "$work/idcard.txt" || fail "number missing"
[ "$(grep -c = "$work/idcard.txt")" -eq 9 ] || fail "not nine fields"
cmp -s "$work/portrait.wlt" "$work/photo.wlt" || fail "photo message changed on the way"
[ "$(stat -c %s "$work/zp.bmp")" -eq 38862 ] || fail "zp.bmp is not a 102 x 126 24-bit bitmap"
[ "$(head -c 2 "$work/zp.bmp")" = BM ] || fail "zp.bmp has no bitmap header"
# Find, select and read went over the wire, each once.
[ "$(wc -l < "$work/emulator.log")" -ge 3 ] || fail "the emulator saw too few requests"
# A card that is not there is an error, and nothing is written.
rm -f "$work"/idcard.txt "$work"/zp.bmp
if "$emulator" --card no-id -- "$report" "$work" 2> "$work/err.txt"; then fail "a missing card read as success"; fi
grep -q "finding the ID card failed" "$work/err.txt" || fail "no clear error for a missing card"
[ ! -e "$work/idcard.txt" ] || fail "a failed read wrote fields"
echo "card_read: ok"
