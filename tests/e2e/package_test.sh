#!/bin/bash
# The Debian packages as a packager and a user meet them: the source package and the binary
# package build with dpkg-buildpackage from debian/, both are lintian-clean (pedantic, failing
# on info); a source package made in a built work tree holds the tree's files and nothing of its
# builds; the source package builds with its tests as Debian's build daemons build it, in a
# fresh buildd root holding only its Build-Depends, as a user, offline, and its autopkgtest
# passes against what was built there (tools/buildd-package); two builds in two directories at
# two times give the same .deb byte for byte, the package holds the program, its manual page,
# changelog and copyright file and nothing else, installs system-wide, runs and is removed
# again; and `make install`, `make install-strip` and `make uninstall` in a DESTDIR install the
# program (stripped by the second) and remove exactly that, with the folders they made, and
# leave no file of root's in a user's build. It really installs into /usr, so it runs only when
# asked (SCRIBO_PACKAGE_TEST=1), as root or through sudo; it leaves the system as it found it,
# also when a check fails.
set -uo pipefail
# shellcheck source=tests/harness/host_needs.sh
. "$(dirname "$0")/../harness/host_needs.sh"
need_dev_fd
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
for tool in dpkg dpkg-deb dpkg-query dpkg-buildpackage dpkg-parsechangelog dh lintian flock file \
    make; do
  command -v "$tool" >/dev/null ||
    { echo "FAIL: $tool is not installed (make test SCRIBO_PACKAGE_TEST=1 installs it)"; exit 1; }
done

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
# shellcheck disable=SC2317  # run by the trap
cleanup() {
  if [ "$installed_here" = 1 ] && installed; then dpkg_retry --purge scribometrix; fi
  rm -rf "$work"
}
trap cleanup EXIT
trap "exit 1" INT TERM HUP

# The version, the copyright and the licence each have one home upstream; debian/ must agree.
version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)
project_version=$(sed -n 's/^project(scribometrix VERSION \([0-9.]*\).*/\1/p' \
  "$source_dir/CMakeLists.txt")
[ "$version" = "$project_version" ] ||
  fail "debian/changelog is at $version, CMakeLists.txt at $project_version"
licence_text() { sed -n '/^Permission is hereby granted/,$p' "$1"; }
copyright_text() {
  sed -n '/^License: Expat$/,/^$/p' "$1" | tail -n +2 | sed -e 's/^ //' -e 's/^\.$//'
}
cmp -s <(licence_text "$source_dir/LICENSE") <(copyright_text "$source_dir/debian/copyright") ||
  fail "the licence in debian/copyright differs from LICENSE"
holder=$(sed -n 's/^Copyright (c) //p' "$source_dir/LICENSE")
grep -qx "Copyright: $holder" "$source_dir/debian/copyright" ||
  fail "debian/copyright does not name the holder of LICENSE, '$holder'"

# What Debian checks in a package: no error, no warning, no information tag, pedantic on.
lint() {  # CHANGES-FILE
  lintian --pedantic --fail-on error,warning,info "$1" >"$work/lintian.log" 2>&1 ||
    fail "lintian on $(basename "$1"): $(grep -v 'root privileges' "$work/lintian.log")"
}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
build() {  # DIR DPKG-BUILDPACKAGE-OPTION...
  local dir=$1
  shift
  "$source_dir/tools/debian-package" "$dir" "$@" >"$work/build.log" 2>&1 ||
    { tail -n 60 "$work/build.log"; echo "FAIL: dpkg-buildpackage $* failed in $dir"; exit 1; }
}

build "$work/source" -us -uc -S
[ -f "$work/source/scribometrix_${version}.dsc" ] || fail "no scribometrix_${version}.dsc"
lint "$work/source/scribometrix_${version}_source.changes"

# A source package made in a work tree that holds builds (the Makefile's, dpkg-buildpackage's,
# npm's) and version control: it holds the tree's own files, and only those.
tree=$work/built/scribometrix-$version
mkdir -p "$tree"
"$source_dir/tools/tree-files" -z | (cd "$source_dir" && tar --null -T - -cf -) | tar -C "$tree" -xf -
for made in build/CMakeCache.txt build-asan/a.o build-web/index.html web/node_modules/x/y.js \
    obj-x86_64-linux-gnu/z.o .cache/c; do
  mkdir -p "$tree/$(dirname "$made")" && touch "$tree/$made"
done
echo "gitdir: $source_dir/.git" >"$tree/.git"
if (cd "$work/built" && dpkg-source -b "scribometrix-$version" >"$work/source-options.log" 2>&1); then
  held=$(tar -tf "$work/built/scribometrix_${version}.tar.xz" | grep -v '/$' |
         sed "s|^scribometrix-$version/||" | sort)
  cmp -s <(echo "$held") <("$source_dir/tools/tree-files" | sort) ||
    fail "a source package made in a built tree holds other files than the tree's own:" \
      "$(diff <("$source_dir/tools/tree-files" | sort) <(echo "$held") | head -n 20)"
else
  fail "dpkg-source -b in a built tree: $(tail -n 20 "$work/source-options.log")"
fi

# As Debian's build daemons build it, then its autopkgtest.
start=$(date +%s)
mkdir "$work/buildd"
if "${as_root[@]}" env JOBS="$jobs" TMPDIR="$work" "$source_dir/tools/buildd-package" \
    "$work/source/scribometrix_${version}.dsc" "$work/buildd"; then
  echo "built in a buildd root and tested by autopkgtest: $(( $(date +%s) - start ))s"
  buildd_changes=("$work"/buildd/scribometrix_"$version"_*.changes)
  lint "${buildd_changes[0]}"
else
  fail "the source package does not build and pass its autopkgtest in a buildd root"
fi

# Two binary builds: the first with its tests, the second a while later in a longer path, without
# them, with another umask. The packages are the same byte for byte, debug symbols included.
start=$(date +%s)
DEB_BUILD_OPTIONS="parallel=$jobs" build "$work/first"
echo "dpkg-buildpackage -b with the tests: $(( $(date +%s) - start ))s"
sleep 1
(umask 0002 && DEB_BUILD_OPTIONS="parallel=$jobs nocheck" DEB_BUILD_PROFILES=nocheck \
  build "$work/second/a/longer/path")
mapfile -t debs < <(cd "$work/first" && ls ./*.deb)
[ ${#debs[@]} = 2 ] || fail "the build wrote ${debs[*]}, not the package and its debug symbols"
for deb in "${debs[@]}"; do
  cmp "$work/first/$deb" "$work/second/a/longer/path/$deb" ||
    fail "$deb differs between the two builds"
done
changes=("$work"/first/scribometrix_"$version"_*.changes)
lint "${changes[0]}"
debs=("$work"/first/scribometrix_"$version"_*.deb)
deb=${debs[0]}
[ -f "$deb" ] || { echo "FAIL: no scribometrix_${version}_*.deb"; exit 1; }

[ "$(dpkg-deb -f "$deb" Package)" = scribometrix ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Recommends)" = libcups2 ] || fail "the package does not recommend libcups2"
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort | tr '\n' ' ')
expected="./usr/bin/scribometrix ./usr/share/bash-completion/completions/scribometrix"
expected+=" ./usr/share/doc/scribometrix/changelog.gz"
expected+=" ./usr/share/doc/scribometrix/copyright ./usr/share/man/man1/scribometrix.1.gz "
[ "$files" = "$expected" ] || fail "the package holds: $files"

# The newest changelog entry is this version, signed by the package's maintainer.
mkdir "$work/root"
dpkg-deb -x "$deb" "$work/root"
top=$(zcat "$work/root/usr/share/doc/scribometrix/changelog.gz" | head -n 1)
[ "$top" = "scribometrix ($version) unstable; urgency=medium" ] ||
  fail "the newest changelog entry is '$top'"
signed=$(zcat "$work/root/usr/share/doc/scribometrix/changelog.gz" | grep -m 1 '^ -- ')
[[ "$signed" == " -- $(dpkg-deb -f "$deb" Maintainer)  "* ]] ||
  fail "the changelog is signed '$signed', the maintainer is '$(dpkg-deb -f "$deb" Maintainer)'"
cmp -s <(zcat "$work/root/usr/share/man/man1/scribometrix.1.gz") "$source_dir/docs/scribometrix.1" ||
  fail "the packaged manual page differs from docs/scribometrix.1"

# `make install` and `make install-strip` of the build just made, staged in a DESTDIR: the
# program, its manual page, bash completion, changelog and copyright file, below PREFIX or GNU's
# prefix; then `make uninstall` removes exactly those and the folders they made.
build_dir=$(echo "$work"/first/scribometrix-"$version"/obj-*)
stage=$work/stage
staged() { make -C "$source_dir" --no-print-directory BUILD="$build_dir" DESTDIR="$stage" \
             JOBS="$jobs" "$@" >>"$work/install.log" 2>&1; }
for install in "install PREFIX=/usr/local" "install-strip prefix=/opt/scribometrix"; do
  read -r -a install <<<"$install"
  where=${install[1]#*=}
  if staged "${install[@]}"; then
    files=$(cd "$stage" && find . ! -type d | sort | tr '\n' ' ')
    expected=".$where/bin/scribometrix .$where/share/bash-completion/completions/scribometrix"
    expected+=" .$where/share/doc/scribometrix/changelog.gz"
    expected+=" .$where/share/doc/scribometrix/copyright"
    expected+=" .$where/share/man/man1/scribometrix.1.gz "
    [ "$files" = "$expected" ] || fail "make ${install[*]} wrote: $files"
    kind=$(file "$stage$where/bin/scribometrix")
    if [ "${install[0]}" = install-strip ]; then
      [[ "$kind" == *", stripped"* ]] || fail "make install-strip kept the symbols: $kind"
    else
      [[ "$kind" == *", not stripped"* ]] || fail "make install stripped the program: $kind"
    fi
    if staged uninstall; then
      left=$(cd "$stage" && find . -mindepth 1)
      [ -z "$left" ] || fail "make uninstall after make ${install[*]} left: $left"
    else
      fail "make uninstall: $(tail -n 20 "$work/install.log")"
    fi
  else
    fail "make ${install[*]}: $(tail -n 20 "$work/install.log")"
  fi
done

# `make && sudo make install`: a user's build, installed by root, with a source changed since
# the build; the build is brought up to date as its user, and nothing in it becomes root's.
if [ "$(id -u)" = 0 ]; then
  user_tree=$work/user/scribometrix-$version
  mkdir -p "$user_tree"
  "$source_dir/tools/tree-files" -z | (cd "$source_dir" && tar --null -T - -cf -) |
    tar -C "$user_tree" -xf -
  chown -R 65534:65534 "$work/user"
  chmod a+rx "$work"
  if setpriv --reuid=65534 --regid=65534 --clear-groups \
       make -C "$user_tree" --no-print-directory JOBS="$jobs" >>"$work/install.log" 2>&1; then
    touch "$user_tree/program/main.cc"
    make -C "$user_tree" --no-print-directory install DESTDIR="$stage" >>"$work/install.log" 2>&1 ||
      fail "make install of a user's build: $(tail -n 20 "$work/install.log")"
    owned=$(find "$user_tree" -uid 0 | head -n 5)
    [ -z "$owned" ] || fail "make install as root left files of root's in the user's build: $owned"
    make -C "$user_tree" --no-print-directory uninstall DESTDIR="$stage" >>"$work/install.log" 2>&1
  else
    fail "make as a user: $(tail -n 20 "$work/install.log")"
  fi
  chmod go-rx "$work"
fi

# Build trees of several people may run this at once: one system-wide install at a time, held
# by a lock on dpkg's own directory (dpkg itself locks files inside it), so no file is left.
exec 9</var/lib/dpkg
flock -w 600 9 || { echo "FAIL: another package test held the lock for 10 minutes"; exit 1; }

# A copy that someone installed on purpose is not ours to replace or remove.
if installed || [ -e /usr/bin/scribometrix ] || compgen -G '/usr/share/man/man1/scribometrix.1*' >/dev/null; then
  echo "FAIL: scribometrix is already installed on this system; remove it to run this test"
  exit 1
fi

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
