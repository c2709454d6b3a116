#!/usr/bin/env bash
# The card component installed as a user installs it, then used: the tool in
# the suite's private folder PREFIX/lib/vexo with its lib folder beside it,
# a link PREFIX/bin/VexoReadSSCard, the card terminals' udev rules and the
# manual page, nothing at the prefix's root; an ID
# card, a social-security card and a bank card read through the link
# against the card-terminal emulator, also after the installed tree has moved.
#   install_tree.sh CMAKE BUILD-DIR EMULATOR PHOTO-ENCODER
set -euo pipefail
cmake=$1 build=$2 emulator=$3 encoder=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "install_tree: $*" >&2; exit 1; }
prefix=$work/usr
"$cmake" --install "$build" --component card --prefix "$prefix" > "$work/install.log"

# The shape: exactly these entries.
expected="./bin
./bin/VexoReadSSCard
./lib
./lib/udev
./lib/udev/rules.d
./lib/udev/rules.d/60-vexo-card-terminals.rules
./lib/vexo
./lib/vexo/VexoReadSSCard
./lib/vexo/lib
./lib/vexo/lib/Cardeon.ini
./lib/vexo/lib/libCardeon.so
./lib/vexo/lib/libQuenvo.so
./lib/vexo/lib/libTelvane.so
./lib/vexo/lib/libTelvaneHsm.so
./lib/vexo/lib/libTelvaneKeyboard.so
./lib/vexo/lib/libWelkor.so
./share
./share/man
./share/man/man1
./share/man/man1/VexoReadSSCard.1"
actual=$(cd "$prefix" && find . -mindepth 1 | LC_ALL=C sort)
[ "$actual" = "$expected" ] || fail "installed entries differ:
$actual"
[ -L "$prefix/bin/VexoReadSSCard" ] || fail "bin/VexoReadSSCard is not a link"
[ "$(readlink "$prefix/bin/VexoReadSSCard")" = ../lib/vexo/VexoReadSSCard ] ||
  fail "the link is not relative to bin: $(readlink "$prefix/bin/VexoReadSSCard")"
[ -x "$prefix/lib/vexo/VexoReadSSCard" ] && [ ! -L "$prefix/lib/vexo/VexoReadSSCard" ] ||
  fail "lib/vexo/VexoReadSSCard is not the program"

# SS1 through the link: the ten fields, the photo last.
"$encoder" "$work/portrait.wlt"
read_card() {  # prefix mode; the tool's exit status is always 1
  "$emulator" --card "photo=$work/portrait.wlt" -- "$1/bin/VexoReadSSCard" "$2" > "$work/out.txt" || [ $? -eq 1 ]
  cat "$work/out.txt"
}
line=$(read_card "$prefix" SS1)
IFS='|' read -r -a fields <<< "$line"
[ "${#fields[@]}" -eq 10 ] || fail "SS1 printed ${#fields[@]} fields: $line"
[ "${fields[0]}" = 张三 ] || fail "SS1 name: ${fields[0]}"
[ "${fields[5]}" = 110101199003071233 ] || fail "SS1 number: ${fields[5]}"
[ "$(printf %s "${fields[9]}" | base64 -d | head -c 3 | od -An -tx1 | tr -d ' ')" = ffd8ff ] ||
  fail "SS1 photo is not a JPEG in Base64"

# SS3 by name through PATH, from another folder.
out=$(cd "$work" && PATH="$prefix/bin:$PATH" "$emulator" -- VexoReadSSCard SS3) || [ $? -eq 1 ]
[ "$out" = 6200000000000001 ] || fail "SS3 through PATH printed '$out'"

# SS2 through the link: the social-security card's six fields.
out=$("$emulator" --card ss=contact -- "$prefix/bin/VexoReadSSCard" SS2) || [ $? -eq 1 ]
[ "$out" = "A00000001|330102199003071234|张三|男|汉|19900307" ] || fail "SS2 printed '$out'"

# The tree moved elsewhere still finds its lib folder.
mv "$prefix" "$work/moved"
[ "$(read_card "$work/moved" SS3)" = 6200000000000001 ] || fail "the moved tree did not read the card"
echo "install_tree: ok"
