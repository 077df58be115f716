#!/bin/bash
# The build's configuration: the layer table's one reader (tools/layer-table) names by line the
# rows it cannot read and prints nothing then; a broken row stops `cmake` at configure and
# `tools/check-layers` at once, each naming the row, where a dropped library would otherwise
# surface at the link; and the program alone, with the tests off, builds no test library.
#   tests/configure/configure_test.sh
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# The real table reads, and its program layers are the folders the build makes libraries of.
if ! program=$("$root/tools/layer-table" --program --host linux 2>"$work/err"); then
  fail "the project's own table does not read: $(cat "$work/err")"
fi
first=$(cut -d ' ' -f 1 <<<"$program" | tr '\n' ' ')
case $first in *tests/* | *bench/* | *web/*) fail "--program kept a test or the page: $first" ;; esac
case $first in *linux/*) ;; *) fail "--host linux lost linux/: $first" ;; esac
web=$("$root/tools/layer-table" --program --host web | cut -d ' ' -f 1 | tr '\n' ' ')
case $web in *linux/*) fail "--host web kept linux/: $web" ;; esac

# Each broken table: the sed script that breaks the `cli/` row (or the table), what the reader
# must say about it, and the line it must name (+1: the line after the row; -: none).
cases=(
  's/^| `cli\/` |/| cli\/ |/'                 "cannot read this layer row" 0
  '/^| `cli\/` |/s/`analysis\/` `devices\/`/analysis\/ `devices\/`/'
                                              "cannot read the layers that cli/ may include" 0
  '/^| `cli\/` |/s/`analysis\/`/`analyses\/`/' "cli/ may include analyses/, which has no row" 0
  '/^| `cli\/` |/s/ |$//'                      "cannot read this layer row" 0
  '/^| `cli\/` |/p'                            "a second row for cli/" 1
  's/^| Folder |/| Layer |/'                   "no layer table" -
)
line=$(grep -n '^| `cli/` |' "$root/docs/architecture.md" | cut -d: -f1)
for ((i = 0; i < ${#cases[@]}; i += 3)); do
  script=${cases[i]}
  expected=${cases[i + 1]}
  offset=${cases[i + 2]}
  sed "$script" "$root/docs/architecture.md" >"$work/table.md"
  if out=$("$root/tools/layer-table" "$work/table.md" 2>"$work/err"); then
    fail "'$script': the table read: $out"
  elif [ -n "$out" ]; then
    fail "'$script': printed rows although it failed"
  elif ! grep -q -F "$expected" "$work/err"; then
    fail "'$script': said '$(cat "$work/err")', not '$expected'"
  elif [ "$offset" != - ] && ! grep -q "table.md:$((line + offset)): " "$work/err"; then
    fail "'$script': did not name line $((line + offset)): $(cat "$work/err")"
  fi
done

# A copy of the tree (the page apart), configured with the tests off: what plain `make` builds
# is the program and its layers, no harness, emulator or preloaded library of the tests.
copy=$work/tree
mkdir "$copy"
for entry in "$root"/* "$root"/.clang-tidy; do
  case ${entry##*/} in build* | web) continue ;; esac
  cp -R "$entry" "$copy/"
done
if cmake -S "$copy" -B "$work/plain" -G "Unix Makefiles" -DSCRIBO_TESTS=OFF >"$work/cmake.log" 2>&1
then
  # The targets that `all` stands for, as CMake's Makefiles list them.
  made=$(sed -n 's/^all: //p' "$work/plain/CMakeFiles/Makefile2")
  grep -q 'scribometrix\.dir/all' <<<"$made" || fail "plain make would not build the program: $made"
  tests=$(grep -E 'tests/|harness|vt_emulator|instant_pauses|spooler_hidden|_tests\.dir' <<<"$made")
  [ -z "$tests" ] || fail "plain make with the tests off builds: $tests"
else
  fail "cmake did not configure the tree: $(tail -n 20 "$work/cmake.log")"
fi

# The same copy whose `cli/` row lost its backticks: configuring it stops, naming the row,
# and so does the include check.
sed -i 's/^| `cli\/` |/| cli\/ |/' "$copy/docs/architecture.md"
if cmake -S "$copy" -B "$work/build" -DSCRIBO_TESTS=OFF >"$work/cmake.log" 2>&1; then
  fail "cmake configured a tree whose layer row is broken"
elif ! grep -q "docs/architecture.md:$line: cannot read this layer row" "$work/cmake.log"; then
  fail "cmake failed without naming the row: $(tail -n 20 "$work/cmake.log")"
fi
[ -e "$work/build/Makefile" ] && fail "cmake wrote a build system for the broken table"
if command -v git >/dev/null; then
  if "$copy/tools/check-layers" >"$work/check.log" 2>&1; then
    fail "check-layers passed a broken layer row"
  elif ! grep -q "docs/architecture.md:$line: cannot read this layer row" "$work/check.log"; then
    fail "check-layers failed without naming the row: $(cat "$work/check.log")"
  fi
else
  fail "git is missing: tools/check-layers lists the files with it (make test-deps installs it)"
fi

[ "$failed" = 0 ] && echo "layer table: ok"
exit "$failed"
