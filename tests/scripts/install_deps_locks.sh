#!/usr/bin/env bash
# scripts/install-deps waits while another apt or dpkg holds a lock of the
# package system: the lock-waiting routine against lock files of the test's
# own (flock's locks and the fcntl locks apt and dpkg take), and install-deps
# itself with stand-ins for apt-get and dpkg-query.
# Usage: install_deps_locks.sh REPOSITORY
set -euo pipefail
repo=$1
work=$(mktemp -d)
holders=()
trap 'kill "${holders[@]}" 2> /dev/null || true; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
now() { date +%s.%N; }
# since START [END]: seconds from START to END (now).
since() { awk -v s="$1" -v e="${2:-$(now)}" 'BEGIN { printf "%.3f", e - s }'; }
# at_least A B: A is B or more (seconds with fractions).
at_least() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a >= b) }'; }

. "$repo/scripts/apt-locks.sh"

# hold KIND FILE SECONDS: a process of its own holds a lock of that kind on
# FILE for SECONDS; returns once the kernel lists the lock.
hold() {
  local kind=$1 file=$2 seconds=$3 _
  case $kind in
    flock) flock "$file" sleep "$seconds" & ;;
    fcntl) /usr/bin/python3 -c 'import fcntl, sys, time
f = open(sys.argv[1], "r+")
fcntl.lockf(f, fcntl.LOCK_EX)
time.sleep(float(sys.argv[2]))' "$file" "$seconds" & ;;
  esac
  holders+=($!)
  for _ in $(seq 200); do
    held_lock "$file" > /dev/null && return 0
    sleep 0.05
  done
  fail "$kind: no lock on $file"
}

# A lock released after 2 s: the wait returns when it is gone, whatever its
# kind; a free file and a missing one do not hold it up.
for kind in flock fcntl; do
  lock="$work/$kind.lock" free="$work/free.lock"
  touch "$lock" "$free"
  start=$(now)
  hold "$kind" "$lock" 2
  wait_for_locks 60 "$work/missing.lock" "$free" "$lock" 2> "$work/wait.err" || fail "$kind: the wait gave up"
  at_least "$(since "$start")" 2 || fail "$kind: the wait ended while the lock was held"
  grep -q "Waiting for another apt or dpkg to let go of $lock" "$work/wait.err" || fail "$kind: $(cat "$work/wait.err")"
  held_lock "$lock" > /dev/null && fail "$kind: the lock is still held"
  start=$(now)
  wait_for_locks 60 "$free" "$work/missing.lock" || fail "$kind: free files held the wait up"
  at_least 0.5 "$(since "$start")" || fail "$kind: free files held the wait up"
done

# A lock still held when the time is up: status 1, and the file named.
lock="$work/long.lock"
touch "$lock"
hold fcntl "$lock" 60
if wait_for_locks 1 "$lock" 2> "$work/wait.err"; then fail "the wait ended while the lock was held"; fi
grep -q "$lock is still locked by another apt or dpkg after 1 s" "$work/wait.err" || fail "$(cat "$work/wait.err")"
kill "${holders[-1]}"

# install-deps from a copy of the repository's scripts, with apt-get and
# dpkg-query stand-ins (nothing installed), and the models step stubbed: its
# apt-get runs once the lock is free, with apt's own lock timeout.
root="$work/root"
mkdir -p "$root/scripts" "$root/tools/ocr-models" "$work/bin"
cp "$repo/scripts/install-deps" "$repo/scripts/apt-locks.sh" "$root/scripts/"
printf '#!/bin/sh\nexit 0\n' > "$root/tools/ocr-models/install-models"
printf '#!/bin/sh\nexit 1\n' > "$work/bin/dpkg-query"
printf '#!/bin/sh\necho "$(date +%%s.%%N) $*" >> "%s/apt.log"\n' "$work" > "$work/bin/apt-get"
printf '#!/bin/sh\nexec "$@"\n' > "$work/bin/sudo"
chmod +x "$root/tools/ocr-models/install-models" "$work/bin/"*
lock="$work/dpkg.lock"
touch "$lock"
start=$(now)
hold fcntl "$lock" 2
PATH="$work/bin:$PATH" VEXO_APT_LOCK_FILES="$lock" "$root/scripts/install-deps" --no-cross > "$work/deps.out" 2>&1 ||
  fail "install-deps: $(cat "$work/deps.out")"
[ "$(wc -l < "$work/apt.log")" = 1 ] || fail "apt-get runs: $(cat "$work/apt.log")"
read -r when args < "$work/apt.log"
case $args in
  "-o DPkg::Lock::Timeout=1800 install -y --no-install-recommends "*) ;;
  *) fail "apt-get $args" ;;
esac
at_least "$(since "$start" "$when")" 2 || fail "apt-get ran while the lock was held"
grep -q "Waiting for another apt or dpkg to let go of $lock" "$work/deps.out" || fail "$(cat "$work/deps.out")"
echo "PASS"
