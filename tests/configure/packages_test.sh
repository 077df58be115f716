#!/bin/bash
# Without root or sudo, the README's lines name every missing Debian package in one list, at
# once: tools/make without make (the packages the target needs, read from the Makefile's lists,
# with make itself), and tools/install-packages for a step and the steps after it.
#   tests/configure/packages_test.sh
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# A path of the few tools the scripts use: no make, no sudo, no npm.
mkdir "$work/bin"
for tool in sh bash dpkg-query grep id awk tr sed dirname cat; do
  ln -s "$(command -v "$tool")" "$work/bin/$tool"
done
# As a user who cannot install: root gives itself up for the run.
as_user() {
  if [ "$(id -u)" = 0 ]; then
    setpriv --reuid=65534 --regid=65534 --clear-groups env -i PATH="$work/bin" "$@"
  else
    env -i PATH="$work/bin" "$@"
  fi
}

# A tree of the two scripts and a Makefile whose lists name packages that do not exist.
mkdir -p "$work/tree/tools"
cp "$root/tools/make" "$root/tools/install-packages" "$work/tree/tools/"
cat >"$work/tree/Makefile" <<'MAKEFILE'
BUILD_PACKAGES   = sh-missing-build
TEST_PACKAGES    = sh-missing-test \
                   sh-missing-test-too
ifeq ($(X),1)
TEST_PACKAGES += $(BUILD_PACKAGES)
endif
WEB_PACKAGES  = sh-missing-web sh-missing-build
MAKEFILE
chmod -R a+rX "$work"

# Each case: the command, and the one list it must print (make in it where this host lacks the
# package too, not just the command).
make=" make"
dpkg-query -W -f='${Status}' make 2>/dev/null | grep -q 'install ok installed' && make=""
cases=(
  "tools/make run"  "$make sh-missing-build"
  "tools/make test" "$make sh-missing-build sh-missing-test sh-missing-test-too sh-missing-web npm"
  "tools/install-packages sh-missing-a dpkg sh-missing-b -- sh-missing-c sh-missing-a"
                    " sh-missing-a sh-missing-b sh-missing-c"
  "tools/install-packages dpkg -- sh-missing-c" " sh-missing-c"
)
for ((i = 0; i < ${#cases[@]}; i += 2)); do
  read -r -a command <<<"${cases[i]}"
  if (cd "$work/tree" && as_user sh "${command[@]}") >"$work/out" 2>&1; then
    fail "${cases[i]}: passed without the packages"
  fi
  lists=$(grep -c '^These Debian packages are missing:' "$work/out")
  [ "$lists" = 1 ] || fail "${cases[i]}: $lists lists: $(cat "$work/out")"
  grep -qxF "These Debian packages are missing:${cases[i + 1]}" "$work/out" ||
    fail "${cases[i]}: said $(cat "$work/out")"
  grep -qxF "  apt-get update && apt-get install --no-install-recommends${cases[i + 1]}" \
    "$work/out" || fail "${cases[i]}: no apt-get line: $(cat "$work/out")"
done
# Nothing missing now or later: nothing to say, nothing to install.
(cd "$work/tree" && as_user sh tools/install-packages dpkg -- dpkg) >"$work/out" 2>&1 ||
  fail "installed packages only: $(cat "$work/out")"
[ -s "$work/out" ] && fail "installed packages only: said $(cat "$work/out")"

[ "$failed" = 0 ] && echo "packages: ok"
exit "$failed"
