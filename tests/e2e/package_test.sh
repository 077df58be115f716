#!/bin/bash
# The Debian package holds the program, its manual page, changelog and copyright and nothing
# else, is lintian-clean, installs them system-wide, runs, and removes them again. It really
# installs into /usr, so it runs only when asked (SCRIBO_PACKAGE_TEST=1), as root or through
# sudo; it leaves the system as it found it, also when a check fails.
set -uo pipefail
binary=$1
build_dir=$(cd "$(dirname "$binary")" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
failed=0
fail() { echo "FAIL: $*"; failed=1; }

if [ "${SCRIBO_PACKAGE_TEST:-}" != 1 ]; then
  echo "skipped: installs into /usr; run with SCRIBO_PACKAGE_TEST=1 (make test SCRIBO_PACKAGE_TEST=1)"
  exit 77
fi
if [ "$(id -u)" = 0 ]; then
  as_root=()
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
  as_root=(sudo -n)
else
  echo "FAIL: installing a package needs root or sudo without a password prompt"
  exit 1
fi
for tool in dpkg dpkg-deb dpkg-query cpack flock lintian; do
  command -v "$tool" >/dev/null ||
    { echo "FAIL: $tool is not installed (make test SCRIBO_PACKAGE_TEST=1 installs it)"; exit 1; }
done
[ -f "$build_dir/CPackConfig.cmake" ] || { echo "FAIL: no CPackConfig.cmake in $build_dir"; exit 1; }

work=$(mktemp -d)
export TMPDIR=$work  # lintian and dpkg-deb keep their scratch files here too
installed_here=0
installed() { dpkg-query -W -f='${Status}' scribometrix 2>/dev/null | grep -q 'ok installed'; }
# dpkg refuses at once while another dpkg or apt holds its lock: wait for it a while.
dpkg_retry() {
  for _ in $(seq 60); do
    if "${as_root[@]}" dpkg "$@" >"$work/dpkg.log" 2>&1; then return 0; fi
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

# Build trees of several people may run this at once: one system-wide install at a time, held
# by a lock on dpkg's own directory (dpkg itself locks files inside it), so no file is left.
exec 9</var/lib/dpkg
flock -w 600 9 || { echo "FAIL: another package test held the lock for 10 minutes"; exit 1; }

# A copy that someone installed on purpose is not ours to replace or remove.
if installed || [ -e /usr/bin/scribometrix ] || compgen -G '/usr/share/man/man1/scribometrix.1*' >/dev/null; then
  echo "FAIL: scribometrix is already installed on this system; remove it to run this test"
  exit 1
fi

cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; echo "FAIL: cpack failed"; exit 1; }
debs=("$work"/scribometrix_*.deb)
[ -f "${debs[0]}" ] || { echo "FAIL: cpack wrote no scribometrix_*.deb"; exit 1; }
deb=${debs[0]}

[ "$(dpkg-deb -f "$deb" Package)" = scribometrix ] || fail "package name"
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort | tr '\n' ' ')
expected="./usr/bin/scribometrix ./usr/share/doc/scribometrix/changelog.gz"
expected+=" ./usr/share/doc/scribometrix/copyright ./usr/share/man/man1/scribometrix.1.gz "
[ "$files" = "$expected" ] || fail "the package holds: $files"

# The newest changelog entry is this version, signed by the package's maintainer.
mkdir "$work/root"
dpkg-deb -x "$deb" "$work/root"
top=$(zcat "$work/root/usr/share/doc/scribometrix/changelog.gz" | head -n 1)
[ "$top" = "scribometrix ($(dpkg-deb -f "$deb" Version)) unstable; urgency=medium" ] ||
  fail "the newest changelog entry is '$top'"
signed=$(zcat "$work/root/usr/share/doc/scribometrix/changelog.gz" | grep -m 1 '^ -- ')
[[ "$signed" == " -- $(dpkg-deb -f "$deb" Maintainer)  "* ]] ||
  fail "the changelog is signed '$signed', the maintainer is '$(dpkg-deb -f "$deb" Maintainer)'"
cmp -s <(zcat "$work/root/usr/share/man/man1/scribometrix.1.gz") "$source_dir/docs/scribometrix.1" ||
  fail "the packaged manual page differs from docs/scribometrix.1"
grep -qx 'License: Expat' "$work/root/usr/share/doc/scribometrix/copyright" ||
  fail "the copyright file names no licence"

# What Debian checks in a package: no error, no warning.
lintian --fail-on error,warning "$deb" \
  >"$work/lintian.log" 2>&1 || fail "lintian: $(cat "$work/lintian.log")"

installed_here=1
if dpkg_retry -i "$deb"; then
  [ -x /usr/bin/scribometrix ] || fail "/usr/bin/scribometrix is missing after install"
  [ -f /usr/share/man/man1/scribometrix.1.gz ] || fail "the manual page is missing after install"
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
  [ -e /usr/share/man/man1/scribometrix.1.gz ] && fail "the manual page is left behind"
  [ -e /usr/share/doc/scribometrix ] && fail "/usr/share/doc/scribometrix is left behind"
else
  fail "dpkg -i failed"
fi

[ "$failed" = 0 ] && echo "package: ok"
exit "$failed"
