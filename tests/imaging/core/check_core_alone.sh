#!/bin/sh
# check_core_alone.sh <core folder> <core archive> <nm> <core's link libraries> <public header folder>
# Fails when the image library's core includes a header that is neither its
# own nor one of the library's public headers (the exported records, which
# include nothing but each other), links an image module, or refers to a
# symbol of the library that it does not define itself.
set -eu
core=$1 archive=$2 nm=$3 links=$4 public=$5
status=0

for f in "$core"/*.h "$core"/*.cpp "$public"/*.h; do
  for name in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$f"); do
    if [ -f "$public/$name" ]; then
      continue
    fi
    case $f in
      "$public"/*) echo "public header $(basename "$f") includes \"$name\""; status=1; continue ;;
    esac
    if [ ! -f "$core/$name" ]; then
      echo "$(basename "$f") includes \"$name\", which is not in the core"
      status=1
    fi
  done
done

for lib in $(echo "$links" | tr ';' ' '); do
  case $lib in
    imva_public_headers) ;;
    imva_*|Imvara) echo "the core links $lib"; status=1 ;;
  esac
done

defined=$(mktemp)
trap 'rm -f "$defined"' EXIT
"$nm" --defined-only "$archive" 2>/dev/null | awk 'NF == 3 { print $3 }' | sort -u > "$defined"
missing=$("$nm" --undefined-only "$archive" 2>/dev/null | awk '$1 == "U" { print $2 }' | grep -E '^_Z[A-Z]*N4imva' |
          sort -u | comm -23 - "$defined")
if [ -n "$missing" ]; then
  echo "the core refers to library symbols it does not define:"
  echo "$missing" | c++filt
  status=1
fi
exit $status
