#!/bin/bash
# Files and printer files on a file system that fails on cue (tests/e2e/cue_fs.py, a FUSE file
# system in a private mount namespace):
# - 300 interrupted reads in a row of a file are taken in the program's stride, 301 are
#   "DISK NOT READY", and Enter reads on: the report is the same as from a plain directory;
# - a printer file whose first sync fails is shared with a second session that prints its own
#   report meanwhile: the retry keeps the other's report and appends its own page again whole;
#   without a second session the page is written in place of its first copy, once.
# It needs root (a mount namespace, /dev/fuse) and python3-fusepy; without them it is skipped
# (status 77), saying why.
set -u
binary=${1:?usage: failing_fs_test.sh PATH-TO-SCRIBOMETRIX}
binary=$(cd "$(dirname "$binary")" && pwd)/$(basename "$binary")
here=$(cd "$(dirname "$0")" && pwd)
python=/usr/bin/python3

skip() {
  echo "SKIP: $*"
  exit 77
}
fail() {
  echo "FAIL: $*"
  exit 1
}

if [ -z "${SCRIBO_CUE_FS_NAMESPACE:-}" ]; then
  [ "$(id -u)" = 0 ] || skip "needs root for a mount namespace and a FUSE mount"
  [ -c /dev/fuse ] || skip "no /dev/fuse"
  "$python" -c 'import fusepy' 2>/dev/null ||
    skip "no python3-fusepy (Debian package python3-fusepy; make test-deps installs it)"
  unshare -m true 2>/dev/null || skip "no mount namespace here (unshare -m)"
  SCRIBO_CUE_FS_NAMESPACE=1 exec unshare -m --propagation private bash "$0" "$@"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/scribo-cuefs.XXXXXX") || fail "no temporary directory"
fs_pid=""
program_pid=""
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
  umount "$work/mnt" 2>/dev/null
  if [ -n "$fs_pid" ]; then
    kill "$fs_pid" 2>/dev/null
    wait "$fs_pid" 2>/dev/null
  fi
  [ -n "${KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work"/{backing,mnt,plain,log}
cue=$work/cues

"$python" "$here/cue_fs.py" "$work/backing" "$work/mnt" "$cue" 2>"$work/log/fs" &
fs_pid=$!
for _ in $(seq 100); do
  mountpoint -q "$work/mnt" && break
  kill -0 "$fs_pid" 2>/dev/null || fail "the file system did not mount: $(cat "$work/log/fs")"
  sleep 0.1
done
mountpoint -q "$work/mnt" || fail "the file system did not mount within 10 seconds"

essay='The quick brown fox jumps over the lazy dog. Readability matters!\r\nShort words win.\r\n'
other='Another writer prints this. It is a second report!\r\n'
for dir in "$work/backing" "$work/plain"; do
  printf "$essay" >"$dir/essay.txt"
  printf "$other" >"$dir/other.txt"
done
set_cues() { printf '%s\n' "$@" >"$cue.new" && mv "$cue.new" "$cue"; }

# The program headless in DIR with KEYS; its screens in the log named NAME.
run() {  # NAME DIR KEYS [SCRIBOMETRIX_LPT1]
  (
    cd "$2" || exit 1
    if [ -n "${4:-}" ]; then export SCRIBOMETRIX_LPT1="$4"; fi
    printf "$3" | timeout 60 "$binary" >"$work/log/$1" 2>&1
  ) || fail "$1: the program did not end normally: $(tail -n 5 "$work/log/$1")"
}
# The last screen, the report's.
last_screen() { awk -v RS='\f\n' '{ screen = $0 } END { print screen }' "$1"; }

# Interrupted reads: the report on the screen, compared with the same file read from a plain
# directory. KEYS has an Enter for each prompt expected.
run plain "$work/plain" ' essay.txt\r\r\rsn'
grep -aq 'ANALYSIS' "$work/log/plain" || fail "no report from the plain directory"
while read -r interrupted prompts keys; do
  set_cues "interrupt_reads $interrupted"
  run "interrupted$interrupted" "$work/mnt" "$keys"
  shown=$(grep -ac 'DISK NOT READY. FIX AND PRESS ENTER.' "$work/log/interrupted$interrupted")
  [ "$shown" = "$prompts" ] ||
    fail "$interrupted interrupted reads: $shown not-ready prompts, not $prompts"
  [ "$(last_screen "$work/log/interrupted$interrupted")" = "$(last_screen "$work/log/plain")" ] ||
    fail "$interrupted interrupted reads: the report differs: $(last_screen "$work/log/interrupted$interrupted")"
done <<'CASES'
300 0 \040essay.txt\r\r\rsn
301 1 \040essay.txt\r\r\r\rsn
CASES

# What the program sends to a printer for each essay, kept by a plain file.
run direct "$work/plain" ' essay.txt\r\r\rp\rn' "$work/plain/essay.prn"
run direct-other "$work/plain" ' other.txt\r\r\rp\rn' "$work/plain/other.prn"
mine=$(od -An -c "$work/plain/essay.prn")

# The session whose sync fails waits at the prompt with its keys from a FIFO; /proc tells when
# it waits for a key.
waiting_for_key() {
  local number fd _
  read -r number fd _ <"/proc/$program_pid/syscall" 2>/dev/null || return 1
  [ "$fd" = 0x0 ] && { [ "$number" = 0 ] || [ "$number" = 3 ] || [ "$number" = 63 ]; }
}
while read -r neighbour expected; do
  shared=shared-$neighbour.prn
  rm -f "$work/keys"
  set_cues "fail_fsyncs 1"
  mkfifo "$work/keys" || fail "mkfifo"
  (
    cd "$work/mnt" || exit 1
    export SCRIBOMETRIX_LPT1="$work/mnt/$shared"
    exec "$binary" <"$work/keys" >"$work/log/session-$neighbour" 2>&1
  ) &
  program_pid=$!
  exec 3>"$work/keys"
  printf ' essay.txt\r\r\rp\r' >&3
  for _ in $(seq 600); do
    waiting_for_key && grep -q . "$work/backing/$shared" 2>/dev/null && break
    kill -0 "$program_pid" 2>/dev/null || fail "the session ended before its prompt"
    sleep 0.1
  done
  waiting_for_key || fail "the session did not wait at the printer's prompt"
  if [ "$neighbour" = yes ]; then
    run neighbour "$work/mnt" ' other.txt\r\r\rp\rn' "$work/mnt/$shared"
  fi
  printf '\rn' >&3
  exec 3>&-
  wait "$program_pid" || fail "the session did not end normally"
  program_pid=""
  grep -aq 'DEVICE NOT READY. FIX AND PRESS ENTER.' "$work/log/session-$neighbour" ||
    fail "neighbour $neighbour: the failed sync was not reported"
  case $expected in
    mine) want=$mine ;;
    mine+theirs+mine) want=$(cat "$work/plain/essay.prn" "$work/plain/other.prn" "$work/plain/essay.prn" | od -An -c) ;;
  esac
  got=$(od -An -c "$work/backing/$shared")
  [ "$got" = "$want" ] || fail "neighbour $neighbour: the printer file is not $expected:
$got"
done <<'CASES'
no mine
yes mine+theirs+mine
CASES

echo "ok"
