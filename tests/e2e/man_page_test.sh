#!/bin/bash
# The manual page renders without a single warning, names the program for whatis(1), carries
# the project's version, and installs where man(1) finds it.
set -uo pipefail
# shellcheck source=tests/harness/host_needs.sh
. "$(dirname "$0")/../harness/host_needs.sh"
need_dev_fd
binary=$1
build_dir=$(cd "$(dirname "$binary")" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
page=$source_dir/docs/scribometrix.1
failed=0
fail() { echo "FAIL: $*"; failed=1; }

for tool in groff mandoc lexgrog man; do
  command -v "$tool" >/dev/null ||
    { echo "FAIL: $tool is not installed (make test-deps installs it)"; exit 1; }
done
[ -f "$page" ] || { echo "FAIL: $page is missing"; exit 1; }

# groff's own check: every warning class switched on.
warnings=$(groff -ww -man -Tutf8 "$page" 2>&1 >/dev/null) || fail "groff failed"
[ -z "$warnings" ] || fail "groff warns: $warnings"

# mandoc's stricter lint.
lint=$(mandoc -T lint -W warning "$page" 2>&1)
status=$?
[ "$status" = 0 ] && [ -z "$lint" ] || fail "mandoc lint ($status): $lint"

# The NAME line is what whatis and apropos index.
lexgrog "$page" | grep -q '"scribometrix - ' || fail "lexgrog cannot read the NAME line"

# The header carries the version the build declares.
version=$(sed -n 's/^project(scribometrix VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
grep -q "^\.TH SCRIBOMETRIX 1 [0-9-]* \"SCRIBOMETRIX $version\"" "$page" ||
  fail "the page header does not name version $version"

# Installed into a prefix, the binary lands in bin/ and the page, compressed, in share/man/man1/.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
if cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log" 2>&1; then
  [ -x "$prefix/bin/scribometrix" ] || fail "bin/scribometrix is not installed"
  installed_page=$prefix/share/man/man1/scribometrix.1.gz
  cmp -s "$page" <(zcat "$installed_page" 2>/dev/null) || fail "$installed_page differs from the page"
  found=$(man -M "$prefix/share/man" -w scribometrix 2>/dev/null)
  [ "$found" = "$installed_page" ] || fail "man -w finds '$found'"
else
  fail "cmake --install failed: $(cat "$work/install.log")"
fi

[ "$failed" = 0 ] && echo "man page: ok"
exit "$failed"
