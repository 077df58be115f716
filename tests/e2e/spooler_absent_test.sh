#!/bin/bash
# The program on a host without the spooler's client library: a preloaded library makes its
# loading fail, as on a system where it is not installed. The program still starts and reports
# to the screen, and LPT1 through the spooler is a device that is not there, refused when the
# printer opens (Device unavailable) before any of the report is sent, as a queue that does not
# exist. Needs no root and no namespace: it runs alike in a chroot, as root and as a user.
#   spooler_absent_test.sh PATH-TO-SCRIBOMETRIX PATH-TO-PRELOADED-LIBRARY
set -u
usage="usage: spooler_absent_test.sh PATH-TO-SCRIBOMETRIX PATH-TO-PRELOADED-LIBRARY"
binary=${1:?$usage}
hider=${2:?$usage}
binary=$(cd "$(dirname "$binary")" && pwd)/$(basename "$binary")
hider=$(cd "$(dirname "$hider")" && pwd)/$(basename "$hider")

fail() {
  echo "FAIL: $*"
  exit 1
}
[ -f "$hider" ] || fail "the preloaded library $hider is not built"

work=$(mktemp -d /tmp/scribo-nocups.XXXXXX) || fail "no temporary directory"
trap 'rm -rf "$work"' EXIT
printf 'The quick brown fox jumps over the lazy dog.\r\n' >"$work/essay.txt"

# KEYS are typed with SCRIBOMETRIX_LPT1=SETTING, the library hidden; the screens go to a file.
run_hidden() {  # SETTING KEYS
  (cd "$work" && printf '%b' "$2" |
    LD_PRELOAD=$hider SCRIBO_REFUSED_LIBRARIES=$work/refused SCRIBOMETRIX_LPT1=$1 \
      timeout 60 "$binary") >"$work/screens" 2>&1
  local status=$?
  [ "$status" = 0 ] ||
    fail "${1:-no setting}: the program ended with $status: $(tail -n 5 "$work/screens")"
}

run_hidden "" ' essay.txt\r\r\rsn'
grep -aq 'ANALYSIS' "$work/screens" || fail "no report on the screen without the library"

for setting in lp lp:office; do
  rm -f "$work/refused"
  run_hidden "$setting" ' essay.txt\r\r\rp\rn'
  grep -aq 'Device unavailable in line 460' "$work/screens" ||
    fail "$setting: not refused at the opening: $(grep -a . "$work/screens" | tail -n 4)"
  grep -aq 'ANALYSIS' "$work/screens" && fail "$setting: the report was written"
  # The refusal came from the missing library, not from a spooler that happens to lack the queue.
  grep -qx 'libcups.so.2' "$work/refused" 2>/dev/null ||
    fail "$setting: the program never asked for the spooler's library"
done
echo ok
