#!/bin/sh
# check_image_code.sh <driver> <nm> <JPEG-only archive> <archive>...
# A scanner driver carries the JPEG-only build of the image library and
# nothing of the other image modules: fails when a symbol that one of the
# given module archives defines is in the driver's symbol table. The C names
# of the library's exports do not count: the JPEG-only build defines its own
# functions of those names. The driver must show the JPEG-only build's own
# symbols, so a table stripped away cannot pass.
set -eu
driver=$1 nm=$2 jpeg=$3
shift 3
strong() { "$nm" --defined-only "$1" 2>/dev/null | awk 'NF == 3 && $2 ~ /^[TDBR]$/ && $3 ~ /^_Z/ { print $3 }' | sort -u; }
carried=$(mktemp)
trap 'rm -f "$carried"' EXIT
"$nm" --defined-only "$driver" | awk 'NF == 3 { print $3 }' | sort -u > "$carried"
if [ -z "$(strong "$jpeg" | comm -12 - "$carried")" ]; then
  echo "$driver shows no symbol of $(basename "$jpeg"): no symbol table to check"
  exit 1
fi
status=0
for archive in "$@"; do
  found=$(strong "$archive" | comm -12 - "$carried")
  if [ -n "$found" ]; then
    echo "$driver carries $(echo "$found" | wc -l) symbols of $(basename "$archive"), e.g.:"
    echo "$found" | head -5 | c++filt | sed 's/^/  /'
    status=1
  fi
done
[ $status -eq 0 ] && echo "$driver carries no symbol of the $# module archives"
exit $status
