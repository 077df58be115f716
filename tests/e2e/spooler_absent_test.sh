#!/bin/bash
# The program on a host without the spooler's client library: in a private mount namespace the
# library's file is hidden behind an empty one. The program still starts and reports to the
# screen, and LPT1 through the spooler is a device that is not there, refused when the printer
# opens (Device unavailable) before any of the report is sent, as a queue that does not exist.
# Fails, naming what is missing, when no mount namespace can be had here: the test is never
# left out without a word.
set -u
binary=${1:?usage: spooler_absent_test.sh PATH-TO-SCRIBOMETRIX}
binary=$(cd "$(dirname "$binary")" && pwd)/$(basename "$binary")

skip() {
  echo "FAIL: cannot run: $*"
  exit 1
}
fail() {
  echo "FAIL: $*"
  exit 1
}

command -v unshare >/dev/null || skip "no unshare (Debian package util-linux)"
# ldconfig lives in sbin, which a user's PATH may not hold.
mapfile -t libraries < <(PATH=$PATH:/usr/sbin:/sbin ldconfig -p 2>/dev/null | awk '$1 == "libcups.so.2" { print $NF }')
[ ${#libraries[@]} -gt 0 ] || skip "libcups.so.2 is not installed: nothing to hide"
if [ "$(id -u)" = 0 ]; then namespace=(unshare --mount); else namespace=(unshare --user --map-root-user --mount); fi
"${namespace[@]}" true 2>/dev/null || skip "no private mount namespace here"

work=$(mktemp -d /tmp/scribo-nocups.XXXXXX) || skip "no temporary directory"
trap 'rm -rf "$work"' EXIT
: >"$work/empty"
printf 'The quick brown fox jumps over the lazy dog.\r\n' >"$work/essay.txt"

# KEYS are typed with SCRIBOMETRIX_LPT1=SETTING, the library hidden; the screens go to a file.
run_hidden() {  # SETTING KEYS
  # shellcheck disable=SC2016  # expanded by the inner shell
  "${namespace[@]}" bash -c '
    empty=$1 binary=$2 setting=$3 keys=$4
    shift 4
    for library in "$@"; do mount --bind "$empty" "$library" || exit 90; done
    cd "$(dirname "$empty")" || exit 90
    printf "%b" "$keys" | SCRIBOMETRIX_LPT1=$setting timeout 60 "$binary"
  ' hidden "$work/empty" "$binary" "$1" "$2" "${libraries[@]}" >"$work/screens" 2>&1
  status=$?
  [ "$status" = 90 ] && skip "the library cannot be hidden here"
  [ "$status" = 0 ] || fail "${1:-no setting}: the program ended with $status: $(tail -n 5 "$work/screens")"
}

run_hidden "" ' essay.txt\r\r\rsn'
grep -aq 'ANALYSIS' "$work/screens" || fail "no report on the screen without the library"

for setting in lp lp:office; do
  run_hidden "$setting" ' essay.txt\r\r\rp\rn'
  grep -aq 'Device unavailable in line 460' "$work/screens" ||
    fail "$setting: not refused at the opening: $(grep -a . "$work/screens" | tail -n 4)"
  grep -aq 'ANALYSIS' "$work/screens" && fail "$setting: the report was written"
done
echo ok
