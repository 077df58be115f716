# shellcheck shell=sh
# What the script tests need of the host beyond a file system, sourced by them: each need_*
# fails the test at once, saying what is missing and how a chroot mounts it.
#   . tests/harness/host_needs.sh; need_proc; need_dev_fd; need_pseudo_terminals

need_proc() {
  [ -r /proc/self/stat ] && return 0
  echo "FAIL: /proc is not mounted: a chroot needs it (mount -t proc proc /proc)"
  exit 1
}

# Process substitution, <(...), reads through /dev/fd.
need_dev_fd() {
  [ -e /dev/fd/0 ] && return 0
  echo "FAIL: no /dev/fd: a chroot needs /proc mounted and /dev/fd -> /proc/self/fd"
  exit 1
}

need_pseudo_terminals() {
  [ -e /dev/pts/ptmx ] && [ -e /dev/ptmx ] && return 0
  echo "FAIL: no pseudo-terminals: a chroot needs a devpts instance on /dev/pts" \
    "(mount -t devpts -o newinstance,ptmxmode=0666 devpts /dev/pts; /dev/ptmx -> pts/ptmx)"
  exit 1
}
