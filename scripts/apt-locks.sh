# shellcheck shell=bash
# Sourced by scripts/install-deps and scripts/install-cross: apt-get and dpkg
# wait while another apt or dpkg (an update, unattended-upgrades, a package
# manager window) holds the package system's locks, rather than fail at once.

# The lock files of dpkg and apt; VEXO_APT_LOCK_FILES (space-separated) names
# others (the tests' own).
read -r -a apt_lock_files <<< "${VEXO_APT_LOCK_FILES:-/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock}"
# How long to wait, in seconds.
apt_lock_wait=1800
apt_sudo=""
if [ "$(id -u)" -ne 0 ]; then apt_sudo="sudo"; fi

# held_lock FILE...: prints the first file that a process holds a lock on, as
# the kernel's lock table lists it ("MAJOR:MINOR:INODE" in hex, hex, decimal;
# apt's and dpkg's fcntl locks and flock's alike); status 1 when none is held.
held_lock() {
  local f major minor inode id
  for f in "$@"; do
    read -r major minor inode < <(stat -L -c '%Hd %Ld %i' "$f" 2>/dev/null) || continue
    printf -v id '%02x:%02x:%s' "$major" "$minor" "$inode"
    if grep -q " $id " /proc/locks; then
      echo "$f"
      return 0
    fi
  done
  return 1
}

# wait_for_locks SECONDS FILE...: returns once no process holds a lock on any
# of the files; status 1 when one is still held after SECONDS.
wait_for_locks() {
  local seconds=$1 waited=0 f
  shift
  while f=$(held_lock "$@"); do
    if [ "$waited" -ge "$seconds" ]; then
      echo "$f is still locked by another apt or dpkg after $seconds s" >&2
      return 1
    fi
    if [ "$waited" -eq 0 ]; then echo "Waiting for another apt or dpkg to let go of $f" >&2; fi
    sleep 1
    waited=$((waited + 1))
  done
}

# apt_get ARGS...: apt-get once the locks are free; apt's own lock timeout
# covers a lock that another one takes in between.
apt_get() {
  wait_for_locks "$apt_lock_wait" "${apt_lock_files[@]}" &&
    $apt_sudo apt-get -o DPkg::Lock::Timeout="$apt_lock_wait" "$@"
}

# dpkg_locked ARGS...: dpkg once the locks are free (dpkg itself does not wait).
dpkg_locked() {
  wait_for_locks "$apt_lock_wait" "${apt_lock_files[@]}" && $apt_sudo dpkg "$@"
}
