#!/bin/bash
# The program in a detached tmux session: typed at with send-keys, read back with capture-pane.
# Usage: tmux_test.sh PATH_TO_BINARY.
set -u
# shellcheck source=tests/harness/host_needs.sh
. "$(dirname "$0")/../harness/host_needs.sh"
need_pseudo_terminals
command -v tmux >/dev/null 2>&1 || { echo "FAIL: tmux is not installed (make test-deps installs it)"; exit 1; }
BIN=$(readlink -f "$1")

export LANG=C.UTF-8 LC_ALL=C.UTF-8
SOCKET="scribo-test-$$"
WORK=$(mktemp -d)
# The server's socket directory too lies below the test's own directory.
export TMUX_TMPDIR=$WORK
TMUX_CMD=(tmux -L "$SOCKET" -f /dev/null)
cleanup() {
  "${TMUX_CMD[@]}" kill-server >/dev/null 2>&1
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  echo "--- screen ---"
  "${TMUX_CMD[@]}" capture-pane -p -t t 2>/dev/null
  exit 1
}

screen() { "${TMUX_CMD[@]}" capture-pane -p -t t; }
row() { screen | sed -n "$1p"; }

# Waits until row $1 reads exactly $2 (trailing blanks aside).
wait_row() {
  local i
  for ((i = 0; i < 100; i++)); do
    [[ "$(row "$1" | sed 's/ *$//')" == "$2" ]] && return 0
    sleep 0.1
  done
  fail "row $1 is '$(row "$1")', expected '$2'"
}

# Waits until the screen holds $1.
wait_text() {
  local i
  for ((i = 0; i < 100; i++)); do
    screen | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  fail "no '$1' on the screen"
}

# Waits until the cursor is at column $1, row $2 (from 0) and shown.
wait_cursor() {
  local i where
  for ((i = 0; i < 100; i++)); do
    where=$("${TMUX_CMD[@]}" display -p -t t '#{cursor_x},#{cursor_y},#{cursor_flag}')
    [[ "$where" == "$1,$2,1" ]] && return 0
    sleep 0.1
  done
  fail "cursor at $where, expected $1,$2 shown"
}

pad() { printf '%*s' "$1" ''; }
edge() { local s="" i; for ((i = 0; i < 54; i++)); do s+="═"; done; printf '%s' "$s"; }

printf 'The cat sat on the mat. It was happy there.\r\n' >"$WORK/essay.txt"

# The exit status is written to a file by the shell that runs the program; the pane stays to
# be read after the end.
"${TMUX_CMD[@]}" new-session -d -s t -x 80 -y 25 -c "$WORK" \
  "'$BIN'; echo \$? >'$WORK/status'; sleep 60" || fail "tmux did not start"

# The title frame and its lines.
wait_text "Press SpaceBar to continue"
wait_row 5 "$(pad 11)╔$(edge)╗"
wait_row 19 "$(pad 11)╚$(edge)╝"
line=$(row 11)
[[ "${line:32:14}" == " SCRIBOMETRIX " ]] || fail "title line: '$line'"
[[ "$(row 12 | sed 's/ *$//')" == "$(pad 11)║$(pad 54)║" ]] || fail "frame side: '$(row 12)'"
# Light grey on blue: the nearest colours of a 256-colour terminal.
colours=$("${TMUX_CMD[@]}" capture-pane -p -e -t t)
[[ "$colours" == *'38;5;248m'* && "$colours" == *'48;5;19m'* ]] || fail "not light grey on blue"

# Only the space bar leaves the title.
"${TMUX_CMD[@]}" send-keys -t t Enter
sleep 0.2
screen | grep -qF "Press SpaceBar to continue" || fail "Enter left the title"
"${TMUX_CMD[@]}" send-keys -t t Space

# The file prompts, an answer edited on the way.
wait_row 12 "$(pad 29)File name:?"
"${TMUX_CMD[@]}" send-keys -t t 'essxy.txt' Home Right Right Right 'a' End
wait_row 12 "$(pad 29)File name:? essay.txt"
# End comes after the last change of the text: the cursor shows it was taken.
wait_cursor 50 11
"${TMUX_CMD[@]}" send-keys -t t Enter
wait_row 14 "$(pad 29)Drive\\path:?"
"${TMUX_CMD[@]}" send-keys -t t Enter
wait_row 17 "$(pad 22)║ Insert data disk - press enter  ║"
"${TMUX_CMD[@]}" send-keys -t t Enter

# Output to the screen, then no other file: the program ends with status 0.
wait_text "Send output to [S]creen or [P]rinter"
"${TMUX_CMD[@]}" send-keys -t t s
wait_text "Proof read another file Y/N:"
"${TMUX_CMD[@]}" send-keys -t t n
for ((i = 0; i < 100; i++)); do
  [[ -s "$WORK/status" ]] && break
  sleep 0.1
done
status=$(cat "$WORK/status" 2>/dev/null)
[[ "$status" == "0" ]] || fail "program did not end with status 0 ($status)"
echo "PASS"
