#!/bin/sh
# Compares the defined dynamic symbols of a shared library with a golden list,
# read with the given nm (the target's in a cross build; default: nm). Only
# global and weak symbols count: MIPS keeps local ones in the dynamic table too.
set -eu
library=$1
golden=$2
nm=${3:-nm}
actual=$("$nm" -D --defined-only --extern-only "$library" | awk '{print $NF}' | sed 's/@.*//' | sort -u)
expected=$(grep -E '^[A-Za-z_]' "$golden" | sort -u)
if [ "$actual" != "$expected" ]; then
  echo "export list of $library differs from $golden:"
  printf '%s\n' "$expected" > /tmp/exports-expected.$$
  printf '%s\n' "$actual" | diff /tmp/exports-expected.$$ - || true
  rm -f /tmp/exports-expected.$$
  exit 1
fi
echo "$(printf '%s\n' "$actual" | wc -l) exports match"
