#!/bin/bash
# The Debian package holds the program and its manual page and nothing else, installs them
# system-wide, runs, and removes them again. It really installs, so it needs root and is skipped
# otherwise; it leaves the system as it found it, also when a check fails.
set -uo pipefail
binary=$1
build_dir=$(cd "$(dirname "$binary")" && pwd)
failed=0
fail() { echo "FAIL: $*"; failed=1; }
skip() { echo "skipped: $*"; exit 77; }

[ "$(id -u)" = 0 ] || skip "installing a package needs root"
for tool in dpkg dpkg-deb dpkg-query cpack flock; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
[ -f "$build_dir/CPackConfig.cmake" ] || { echo "FAIL: no CPackConfig.cmake in $build_dir"; exit 1; }

work=$(mktemp -d)
installed_here=0
installed() { dpkg-query -W -f='${Status}' scribometrix 2>/dev/null | grep -q 'ok installed'; }
# dpkg refuses at once while another dpkg or apt holds its lock: wait for it a while.
dpkg_retry() {
  local try
  for try in $(seq 60); do
    if dpkg "$@" >"$work/dpkg.log" 2>&1; then return 0; fi
    grep -qi 'lock' "$work/dpkg.log" || break
    sleep 1
  done
  cat "$work/dpkg.log"
  return 1
}
cleanup() {
  if [ "$installed_here" = 1 ] && installed; then dpkg_retry --purge scribometrix; fi
  rm -rf "$work"
}
trap cleanup EXIT
trap "exit 1" INT TERM HUP

# Build trees of several people may run this at once: one system-wide install at a time.
exec 9>/tmp/scribometrix-package-test.lock
flock -w 600 9 || skip "another package test holds the lock"

# A copy that someone installed on purpose is not ours to replace or remove.
if installed || [ -e /usr/bin/scribometrix ] || [ -e /usr/share/man/man1/scribometrix.1 ]; then
  skip "scribometrix is already installed on this system"
fi

cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; echo "FAIL: cpack failed"; exit 1; }
debs=("$work"/scribometrix_*.deb)
[ -f "${debs[0]}" ] || { echo "FAIL: cpack wrote no scribometrix_*.deb"; exit 1; }
deb=${debs[0]}

[ "$(dpkg-deb -f "$deb" Package)" = scribometrix ] || fail "package name"
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort | tr '\n' ' ')
[ "$files" = "./usr/bin/scribometrix ./usr/share/man/man1/scribometrix.1 " ] ||
  fail "the package holds: $files"

installed_here=1
if dpkg_retry -i "$deb"; then
  [ -x /usr/bin/scribometrix ] || fail "/usr/bin/scribometrix is missing after install"
  [ -f /usr/share/man/man1/scribometrix.1 ] || fail "the manual page is missing after install"
  if command -v man >/dev/null; then
    man -w scribometrix >/dev/null 2>&1 || fail "man does not find the installed page"
  fi
  # Headless, with no keys at all: it draws the title, stops at the wait for the space bar and
  # still exits 0.
  printf '' | timeout 20 /usr/bin/scribometrix >"$work/run.out" 2>&1
  status=$?
  [ "$status" = 0 ] || fail "the installed program exits $status: $(head -c 2000 "$work/run.out")"
  grep -q 'SCRIBOMETRIX' "$work/run.out" || fail "the installed program shows no title"

  dpkg_retry -r scribometrix || fail "dpkg -r failed"
  installed && fail "still installed after dpkg -r"
  [ -e /usr/bin/scribometrix ] && fail "/usr/bin/scribometrix is left behind"
  [ -e /usr/share/man/man1/scribometrix.1 ] && fail "the manual page is left behind"
else
  fail "dpkg -i failed"
fi

[ "$failed" = 0 ] && echo "package: ok"
exit "$failed"
