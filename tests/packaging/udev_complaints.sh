#!/usr/bin/env bash
# udev_complaints.sh RULES-DIR: the rules check fails on a line udev cannot
# read in any one of the installed rules files (a copy of the folder with a
# bad key added to that file), and names the file and line.
set -euo pipefail
rules=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for file in "$rules"/*.rules; do
  name=$(basename "$file")
  rm -rf "$work/rules" && cp -r "$rules" "$work/rules"
  echo 'VEXO_BAD_KEY="1"' >> "$work/rules/$name"
  line=$(wc -l < "$work/rules/$name")
  set +e
  "$here/udev_rules.sh" "$work/rules" > "$work/out.txt" 2>&1
  status=$?
  set -e
  [ $status -ne 77 ] || { echo "udev_complaints: no mount namespace can be made here: skipped"; exit 77; }
  if [ $status -eq 0 ] || ! grep -q "^/run/udev/rules.d/$name:$line " "$work/out.txt"; then
    cat "$work/out.txt"
    echo "udev_complaints: a bad line $line in $name passed the rules check" >&2
    exit 1
  fi
  echo "udev_complaints: $name:$line refused"
done
