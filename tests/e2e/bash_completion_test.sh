#!/bin/bash
# The bash completion, loaded as bash-completion loads it once installed: the options that
# --help lists, "=" left open for an option's value, and file names for the operands and for
# --files0-from.
set -uo pipefail
binary=$1
build_dir=$(cd "$(dirname "$binary")" && pwd)
failed=0
fail() { echo "FAIL: $*"; failed=1; }

framework=/usr/share/bash-completion/bash_completion
[ -f "$framework" ] || { echo "FAIL: bash-completion is not installed (make test-deps)"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build_dir" --prefix "$work/prefix" >"$work/install.log" 2>&1 ||
  { echo "FAIL: cmake --install: $(tail -n 5 "$work/install.log")"; exit 1; }
script=$work/prefix/share/bash-completion/completions/scribometrix
[ -f "$script" ] || { echo "FAIL: the completion is not installed in $script"; exit 1; }
mkdir "$work/texts"
touch "$work/texts/essay.txt" "$work/texts/notes.txt" "$work/texts/list0"
mkdir "$work/texts/docs"

# What completing the words given, the last one under way, offers, one per line, sorted.
complete_words() {
  (
    cd "$work/texts" || exit 1
    # shellcheck disable=SC1090
    source "$framework" && source "$script"
    # Only a completion that bash itself runs may set its options.
    # shellcheck disable=SC2317
    compopt() { :; }
    PATH=$build_dir:$PATH
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _scribometrix scribometrix "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    [ "${#COMPREPLY[@]}" = 0 ] || printf '%s\n' "${COMPREPLY[@]}" | sort
  )
}

check() {
  local expected=$1
  shift
  local got
  got=$(complete_words "$@" | tr '\n' ' ')
  [ "$got" = "$expected" ] || fail "completing '$*' offers '$got', not '$expected'"
}

check "--exclude-dir= --exclude= " scribometrix --exc
check "--files0-from= " scribometrix --fi
check "--recursive " scribometrix --rec
check "--jobs= --json " scribometrix --j
check "essay.txt " scribometrix es
check "docs essay.txt list0 notes.txt " scribometrix --json ""
check "list0 " scribometrix --files0-from li
check "" scribometrix --max-index ""

[ "$failed" = 0 ] && echo "bash completion: every case offers what it should"
exit "$failed"
