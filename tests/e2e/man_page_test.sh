#!/bin/bash
# The manual page renders without a single warning, names the program for whatis(1), carries
# the project's version, and installs where man(1) finds it.
set -uo pipefail
binary=$1
build_dir=$(cd "$(dirname "$binary")" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
page=$source_dir/docs/scribometrix.1
failed=0
fail() { echo "FAIL: $*"; failed=1; }

command -v groff >/dev/null || { echo "groff is not installed"; exit 77; }
[ -f "$page" ] || { echo "FAIL: $page is missing"; exit 1; }

# groff's own check: every warning class switched on.
warnings=$(groff -ww -man -Tutf8 "$page" 2>&1 >/dev/null) || fail "groff failed"
[ -z "$warnings" ] || fail "groff warns: $warnings"

# mandoc's stricter lint, where it is installed.
if command -v mandoc >/dev/null; then
  lint=$(mandoc -T lint -W warning "$page" 2>&1)
  status=$?
  [ "$status" = 0 ] && [ -z "$lint" ] || fail "mandoc lint ($status): $lint"
fi

# The NAME line is what whatis and apropos index.
if command -v lexgrog >/dev/null; then
  lexgrog "$page" | grep -q '"scribometrix - ' || fail "lexgrog cannot read the NAME line"
fi

# The header carries the version the build declares.
version=$(sed -n 's/^project(scribometrix VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
grep -q "^\.TH SCRIBOMETRIX 1 [0-9-]* \"SCRIBOMETRIX $version\"" "$page" ||
  fail "the page header does not name version $version"

# Installed into a prefix, the binary and the page land in bin/ and share/man/man1/.
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
if cmake --install "$build_dir" --prefix "$prefix" >"$prefix.log" 2>&1; then
  [ -x "$prefix/bin/scribometrix" ] || fail "bin/scribometrix is not installed"
  cmp -s "$page" "$prefix/share/man/man1/scribometrix.1" || fail "share/man/man1/scribometrix.1 differs"
  if command -v man >/dev/null; then
    found=$(man -M "$prefix/share/man" -w scribometrix 2>/dev/null)
    [ "$found" = "$prefix/share/man/man1/scribometrix.1" ] || fail "man -w finds '$found'"
  fi
else
  fail "cmake --install failed: $(cat "$prefix.log")"
fi
rm -f "$prefix.log"

[ "$failed" = 0 ] && echo "man page: ok"
exit "$failed"
