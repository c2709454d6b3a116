#!/usr/bin/env bash
# A program's --help: exits 0 and names each given option on standard output.
# With --from-source FILE PATTERN, also every option that FILE's parsing code
# compares with (the first group of the extended regular expression PATTERN,
# e.g. 'name == "([a-z0-9-]+)"'), with --prefix's text before it, so that an
# option added to the parser without its help line fails here.
#   help_names_options.sh [--prefix TEXT] [--from-source FILE PATTERN]... -- PROGRAM [ARGS...] -- OPTION...
set -euo pipefail
sources=()
prefix=
while [ "$1" = --from-source ] || [ "$1" = --prefix ]; do
  if [ "$1" = --prefix ]; then
    prefix=$2
    shift 2
  else
    sources+=("$2|$3")
    shift 3
  fi
done
[ "$1" = -- ] || { echo "help_names_options: no program" >&2; exit 2; }
shift
program=()
while [ "$1" != -- ]; do program+=("$1"); shift; done
shift
options=("$@")
for s in "${sources[@]}"; do
  IFS='|' read -r file pattern <<< "$s"
  while read -r name; do
    options+=("$prefix$name")
  done < <(grep -oE "$pattern" "$file" | sed -E "s/$pattern/\\1/" | sort -u)
done

out=$("${program[@]}" --help) || { echo "help_names_options: ${program[*]} --help exited $?" >&2; exit 1; }
missing=0
for o in "${options[@]}"; do
  if ! grep -qF -- "$o" <<< "$out"; then
    echo "help_names_options: ${program[*]} --help does not name $o" >&2
    missing=1
  fi
done
exit "$missing"
