#!/bin/bash
# Names typed into the program, looked up on real directories: the working directory beside
# siblings that differ only in letter case, directories that can be searched but not listed
# (as an unprivileged user), long names with blanks reached by their aliases, and a name with an
# empty extension.
# Usage: host_names_test.sh PATH-TO-SCRIBOMETRIX
set -u
binary=$(readlink -f "${1:?usage: host_names_test.sh PATH-TO-SCRIBOMETRIX}")

work=$(mktemp -d /tmp/scribo-names.XXXXXX) || exit 1
trap 'chmod -R u+rwx "$work" 2>/dev/null; rm -rf "$work"' EXIT
chmod 755 "$work"
failures=0

# Analyses the file NAME from directory DIR (as USER when given, through setpriv) and prints
# what the program showed.
analyse() {  # DIR NAME [setpriv arguments...]
  local dir=$1 name=$2
  shift 2
  (cd "$dir" && printf ' %s\r\r\rsn' "$name" | timeout 30 "$@" "$binary" 2>&1)
}

# The file's first line, echoed by the scan, must be there; so must no error message.
expect_text() {  # WHAT TEXT DIR NAME [setpriv arguments...]
  local what=$1 text=$2
  shift 2
  local shown
  shown=$(analyse "$@")
  if ! grep -aq "^$text" <<<"$shown" || grep -aqE 'error|FILE NOT FOUND|Path not found' <<<"$shown"; then
    echo "FAIL: $what: '$2' from $1 did not show '$text':"
    grep -a . <<<"$shown" | tail -n 4
    failures=$((failures + 1))
  fi
}

expect_message() {  # WHAT MESSAGE DIR NAME [setpriv arguments...]
  local what=$1 message=$2
  shift 2
  if ! analyse "$@" | grep -aq "$message"; then
    echo "FAIL: $what: '$2' from $1 did not end with '$message'"
    failures=$((failures + 1))
  fi
}

# The working directory beside its cased siblings: each reads its own file.
mkdir "$work/cased" "$work/cased/Foo" "$work/cased/FOO" "$work/cased/foo"
for d in Foo FOO foo; do echo "in $d." >"$work/cased/$d/a.txt"; done
for d in Foo FOO foo; do
  expect_text "working directory $d" "in $d\\." "$work/cased/$d" a.txt
done
# Named from above, a directory is looked up by name: the exact capitals first.
expect_text "sibling by name" "in FOO\\." "$work/cased/foo" '..\foo\a.txt'

# Long names with blanks: the alias leaves the blanks out; a working directory with blanks.
mkdir "$work/blanks" "$work/blanks/My Documents"
echo "from my documents." >"$work/blanks/My Documents/essay.txt"
echo "the plan." >"$work/blanks/my plans for 2024.txt"
expect_text "alias of a directory with a blank" "from my documents\\." "$work/blanks" 'MYDOCU~1\essay.txt'
expect_text "alias of a file with blanks" "the plan\\." "$work/blanks" 'myplan~1.txt'
expect_text "working directory with a blank" "from my documents\\." "$work/blanks/My Documents" essay.txt
expect_message "the old alias" "Path not found" "$work/blanks" 'MY DOC~1\essay.txt'

# An empty extension: "NAME." is the file NAME, as on a PC.
mkdir "$work/plain"
echo "no extension." >"$work/plain/notes"
expect_text "a name with an empty extension" "no extension\\." "$work/plain" 'notes.'

# A directory that can be searched but not listed, above the working directory and typed.
mkdir -p "$work/locked/work" "$work/locked/Notes"
echo "in work." >"$work/locked/work/a.txt"
echo "small letters." >"$work/locked/lower.txt"
echo "capitals." >"$work/locked/UPPER.TXT"
echo "as typed." >"$work/locked/Mixed.Txt"
echo "in notes." >"$work/locked/Notes/x.txt"
chmod -R a+rX "$work/locked"
# Searchable, not listable: by others (as root the program runs as uid 65534) and by its owner.
chmod 311 "$work/locked"
as_user=()
if [ "$(id -u)" = 0 ]; then
  if command -v setpriv >/dev/null && setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null; then
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    cp "$binary" "$work/scribometrix" && chmod 755 "$work/scribometrix" && binary=$work/scribometrix
  else
    echo "FAIL: as root, search-only directories need setpriv to an unprivileged user (uid 65534)"
    exit 1
  fi
fi
expect_text "search-only parent of the working directory" "in work\\." "$work/locked/work" a.txt "${as_user[@]}"
expect_text "small letters in a search-only directory" "small letters\\." "$work/locked/work" '..\lower.txt' "${as_user[@]}"
expect_text "capitals in a search-only directory" "capitals\\." "$work/locked/work" '..\upper.txt' "${as_user[@]}"
expect_text "as typed in a search-only directory" "as typed\\." "$work" 'locked\Mixed.Txt' "${as_user[@]}"
expect_text "typed through a search-only directory" "in notes\\." "$work" 'locked\Notes\x.txt' "${as_user[@]}"
expect_message "another spelling in a search-only directory" "FILE NOT FOUND" "$work/locked/work" '..\mixed.txt' "${as_user[@]}"

[ "$failures" = 0 ] || exit 1
echo "ok"
