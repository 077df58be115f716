#!/bin/bash
# Printing through the print spooler. A private cupsd (its own configuration, spool and socket
# under a temporary directory) gets queues that record every job they are given to a file; the
# program prints its report there, named by SCRIBOMETRIX_LPT1=lp:QUEUE and as the default queue,
# and each job must hold exactly the bytes the program sends to a printer file. A queue that does
# not exist or rejects jobs is refused when the printer opens, before the report; a paused one
# takes the job and prints it once it resumes. A finished report is in the queue before the
# another-file question, whatever ends the program there; a job the queue refuses is reported at
# once, the retried job arrives once, and one still refused is offered once more as a signal or
# the end of input ends the program; a job whose document is refused is withdrawn, never left
# waiting in the queue. A stopped spooler, at the open or at a submission, brings the printer's
# prompt at its deadline (shortened by a preloaded library), and the report prints once after.
# The spooler runs as the user who runs the test; root is not needed.
set -u
# shellcheck source=tests/harness/host_needs.sh
. "$(dirname "$0")/../harness/host_needs.sh"
need_proc
binary=${1:?usage: print_spooler_test.sh PATH-TO-SCRIBOMETRIX [SHORT-DEADLINE-LIBRARY]}
binary=$(cd "$(dirname "$binary")" && pwd)/$(basename "$binary")
# Preloaded where the spooler is stopped: the printers give up after a fifth of a second.
short_deadline=${2:-}
[ -n "$short_deadline" ] && short_deadline=$(cd "$(dirname "$short_deadline")" && pwd)/$(basename "$short_deadline")

fail() {
  echo "FAIL: $*"
  [ -f "$work/log/error_log" ] && grep -v '^D' "$work/log/error_log" | tail -n 20
  exit 1
}

work=""
# The spooler and its administration live in sbin, which a user's PATH may lack.
export PATH=$PATH:/usr/sbin:/sbin
cupsd=$(command -v cupsd || echo /usr/sbin/cupsd)
[ -x "$cupsd" ] || fail "no cupsd (Debian package cups; make test-deps installs it)"
for tool in lpadmin lpstat cupsreject cupsdisable; do
  command -v "$tool" >/dev/null || fail "no $tool (Debian package cups-client; make test-deps installs it)"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/scribo-cups.XXXXXX") || fail "no temporary directory"
chmod 755 "$work"  # run as root, the spooler runs the queue's filter as its own user
cupsd_pid=""
cleanup() {
  [ -n "${program_pid:-}" ] && kill "$program_pid" 2>/dev/null
  if [ -n "$cupsd_pid" ]; then
    kill "$cupsd_pid" 2>/dev/null
    kill -CONT "$cupsd_pid" 2>/dev/null  # a stopped spooler takes its signal only once it goes on
    wait "$cupsd_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work"/{conf,spool,cache,state,tmp,log,out,filter,run}
cat >"$work/conf/cupsd.conf" <<CONF
Listen $work/cups.sock
LogLevel info
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
cat >"$work/conf/cups-files.conf" <<CONF
FileDevice Yes
ServerRoot $work/conf
RequestRoot $work/spool
CacheDir $work/cache
StateDir $work/state
TempDir $work/tmp
ErrorLog $work/log/error_log
AccessLog $work/log/access_log
PageLog $work/log/page_log
CONF

# A file device receives nothing through a queue without a filter, so the queue's driver is a
# filter that passes the job on unchanged.
cat >"$work/filter/passthru" <<'FILTER'
#!/bin/sh
if [ -n "$6" ]; then exec cat -- "$6"; else exec cat; fi
FILTER
chmod 755 "$work/filter" "$work/filter/passthru"
cat >"$work/recorder.ppd" <<PPD
*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "RECORDER.PPD"
*Manufacturer: "Scribometrix"
*Product: "(Byte recorder)"
*ModelName: "Byte recorder"
*ShortNickName: "Byte recorder"
*NickName: "Byte recorder"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsVersion: 2.4
*cupsFilter2: "text/plain application/vnd.cups-raw 0 $work/filter/passthru"
*cupsFilter2: "application/octet-stream application/vnd.cups-raw 0 $work/filter/passthru"
*OpenUI *PageSize: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: Letter
*PageSize Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageSize
*DefaultImageableArea: Letter
*ImageableArea Letter: "0 0 612 792"
*DefaultPaperDimension: Letter
*PaperDimension Letter: "612 792"
PPD

start_cupsd() {
  "$cupsd" -f -c "$work/conf/cupsd.conf" -s "$work/conf/cups-files.conf" >>"$work/log/cupsd.out" 2>&1 &
  cupsd_pid=$!
  for _ in $(seq 100); do
    kill -0 "$cupsd_pid" 2>/dev/null || break
    lpstat -r 2>/dev/null | grep -q 'is running' && return 0
    sleep 0.1
  done
  return 1
}
stop_cupsd() {
  kill "$cupsd_pid" 2>/dev/null
  wait "$cupsd_pid" 2>/dev/null
  cupsd_pid=""
}
export CUPS_SERVER="$work/cups.sock"
if ! start_cupsd; then
  why=$(cat "$work/log/cupsd.out" "$work/log/error_log" 2>/dev/null | tail -n 5)
  cupsd_pid=""
  fail "cupsd cannot run here: ${why:-no scheduler answered}"
fi

add_queue() {  # NAME JOB-FILE
  lpadmin -p "$1" -E -v "file://$2" -P "$work/recorder.ppd" 2>"$work/log/lpadmin.out" ||
    fail "lpadmin -p $1: $(cat "$work/log/lpadmin.out")"
}

# Waits until the queue has no job left and its file exists.
wait_for_job() {  # QUEUE JOB-FILE
  for _ in $(seq 200); do
    if [ -f "$2" ] && [ -z "$(lpstat -o "$1" 2>/dev/null)" ]; then return 0; fi
    sleep 0.1
  done
  fail "no job reached $2"
}

# The program analyses essay.txt and prints its report; standard output gets the screens.
print_report() {  # SCRIBOMETRIX_LPT1 value, or "" for none
  (
    cd "$work/run" || exit 1
    if [ -n "$1" ]; then export SCRIBOMETRIX_LPT1="$1"; else unset SCRIBOMETRIX_LPT1; fi
    printf ' essay.txt\r\r\rp\rn' | timeout 60 "$binary" >"$work/log/screens" 2>&1
  ) || fail "the program did not end normally: $(tail -n 5 "$work/log/screens")"
}

printf 'The quick brown fox jumps over the lazy dog. Readability matters!\r\nShort words win.\r\n' \
  >"$work/run/essay.txt"

# What the program sends to a printer, kept by a plain file.
print_report "$work/out/direct.bin"
[ -s "$work/out/direct.bin" ] || fail "nothing was printed to the file"
[ "$(tail -c 3 "$work/out/direct.bin" | od -An -tx1 | tr -d ' \n')" = "0c0d0a" ] ||
  fail "the printout does not end with the form feed and its line end"

add_queue scribo "$work/out/named.bin"
print_report "lp:scribo"
wait_for_job scribo "$work/out/named.bin"
cmp "$work/out/direct.bin" "$work/out/named.bin" || fail "the job on lp:scribo differs from the bytes sent"

# Without a setting and without a printer port, LPT1 is the default queue.
if [ -e /dev/lp0 ] || [ -e /dev/usb/lp0 ]; then
  echo "this machine has a printer port; the default queue is not tried"
else
  add_queue fallback "$work/out/default.bin"
  lpadmin -d fallback || fail "lpadmin -d fallback"
  print_report ""
  wait_for_job fallback "$work/out/default.bin"
  cmp "$work/out/direct.bin" "$work/out/default.bin" ||
    fail "the job on the default queue differs from the bytes sent"
fi

# The printer is refused when it opens, before any of the report is sent: the program ends with
# the fatal stop at the opening of the printer, and no job is left behind.
expect_refused_at_open() {  # WHAT SCRIBOMETRIX_LPT1
  print_report "$2"
  grep -aq 'Device unavailable in line 460' "$work/log/screens" ||
    fail "$1: not refused at the opening: $(grep -a . "$work/log/screens" | tail -n 4)"
  grep -aq 'ANALYSIS' "$work/log/screens" && fail "$1: the report was written"
  [ -z "$(lpstat -o 2>/dev/null)" ] || fail "$1: a job was left: $(lpstat -o)"
}
expect_refused_at_open "a queue that does not exist" "lp:nosuchqueue"
add_queue closed "$work/out/closed.bin"
cupsreject closed || fail "cupsreject closed"
expect_refused_at_open "a queue that rejects jobs" "lp:closed"

# A paused queue that accepts jobs takes the report, and prints it once it resumes.
add_queue paused "$work/out/paused.bin"
cupsdisable paused || fail "cupsdisable paused"
print_report "lp:paused"
grep -aq 'Device unavailable' "$work/log/screens" && fail "a paused queue was refused"
[ "$(lpstat -o paused 2>/dev/null | wc -l)" = 1 ] || fail "a paused queue: not one job waiting: $(lpstat -o paused)"
[ -s "$work/out/paused.bin" ] && fail "a paused queue printed"
cupsenable paused || fail "cupsenable paused"
wait_for_job paused "$work/out/paused.bin"
cmp "$work/out/direct.bin" "$work/out/paused.bin" || fail "the job on a paused queue differs from the bytes sent"
lpadmin -x fallback 2>/dev/null
if [ -e /dev/lp0 ] || [ -e /dev/usb/lp0 ]; then
  :
elif [ -z "$(lpstat -d 2>/dev/null | grep 'system default destination:')" ]; then
  expect_refused_at_open "no default destination" ""
fi

# The program with its keys typed one group at a time through a FIFO. The screens reach the log
# when the screen is cleared; /proc tells when the program waits for a key.
program_pid=""
start_program() {  # SCRIBOMETRIX_LPT1 [LD_PRELOAD]
  rm -f "$work/keys"
  mkfifo "$work/keys" || fail "mkfifo"
  (
    cd "$work/run" || exit 1
    export SCRIBOMETRIX_LPT1="$1"
    if [ -n "${2:-}" ]; then export LD_PRELOAD="$2"; fi
    exec "$binary" <"$work/keys" >"$work/log/screens" 2>&1
  ) &
  program_pid=$!
  exec 3>"$work/keys"
}
type_keys() { printf "$1" >&3; }
# Nothing typed is left unread: the program's next wait for a key comes after all of them.
keys_taken() {
  /usr/bin/python3 - "$work/keys" <<'PY'
import fcntl, os, struct, sys, termios
fd = os.open(sys.argv[1], os.O_RDONLY | os.O_NONBLOCK)
left = struct.unpack('i', fcntl.ioctl(fd, termios.FIONREAD, b'\0' * 4))[0]
sys.exit(0 if left == 0 else 1)
PY
}

end_keys() { exec 3>&-; }
shown() {  # TEXT COUNT
  [ "$(grep -ac "$1" "$work/log/screens")" -ge "$2" ]
}
# Blocked in read(2) of its standard input (the read system call is 0, 3 or 63 by machine), or,
# while it holds a refused page, in poll(2) on it and on its end's wake-up, without a timeout
# (poll is 7 or 168, ppoll 271, 73 or 309).
waiting_for_key() {
  local number fd count timeout _
  read -r number fd count timeout _ <"/proc/$program_pid/syscall" 2>/dev/null || return 1
  case $number in
    0 | 3 | 63) [ "$fd" = 0x0 ] ;;
    7 | 168) [ "$count" = 0x2 ] && [ "$timeout" = 0xffffffff ] ;;
    271 | 73 | 309) [ "$count" = 0x2 ] && [ "$timeout" = 0x0 ] ;;
    *) return 1 ;;
  esac
}
wait_until() {  # WHAT COMMAND...
  local what=$1
  shift
  for _ in $(seq 600); do
    "$@" && return 0
    kill -0 "$program_pid" 2>/dev/null || fail "the program ended before $what: $(grep -a . "$work/log/screens" | tail -n 4)"
    sleep 0.1
  done
  fail "no $what within a minute"
}
# Waits for the program's end; its status must be STATUS (0 unless given).
wait_for_end() {  # [STATUS]
  for _ in $(seq 600); do
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$program_pid" 2>/dev/null && fail "the program did not end"
  wait "$program_pid"
  local status=$?
  program_pid=""
  [ "$status" = "${1:-0}" ] || fail "the program ended with status $status, not ${1:-0}"
}
# Jobs the queue has finished with, printed or not.
finished_jobs() { lpstat -W completed -o "$1" 2>/dev/null | wc -l; }

waiting_for_key_works=no
if [ -r /proc/self/syscall ]; then
  sleep 30 &
  probe=$!
  for _ in $(seq 50); do
    read -r number _ <"/proc/$probe/syscall" 2>/dev/null && [ "$number" != running ] && break
    sleep 0.1
  done
  kill "$probe" 2>/dev/null
  wait "$probe" 2>/dev/null
  [ -n "${number:-}" ] && waiting_for_key_works=yes
fi
[ "$waiting_for_key_works" = yes ] ||
  fail "no /proc/PID/syscall to tell when the program waits (mount /proc)"

# A finished report has reached the spooler before the another-file question, so whatever ends
# the program there, the job arrives once and whole, and no job is left waiting for bytes.
n=0
for end in SIGHUP SIGTERM "input end"; do
  n=$((n + 1))
  add_queue "ends$n" "$work/out/ends$n.bin"
  start_program "lp:ends$n"
  type_keys ' essay.txt\r\r\rp\r'
  wait_for_job "ends$n" "$work/out/ends$n.bin"
  wait_until "the another-file question" waiting_for_key
  if [ "$end" = "input end" ]; then
    end_keys
    wait_for_end
    shown 'Input past end of file in line 510' 1 || fail "$end: the program did not stop at the question"
  else
    kill -s "${end#SIG}" "$program_pid"
    end_keys
    wait_for_end $((128 + $(kill -l "${end#SIG}")))
  fi
  cmp "$work/out/direct.bin" "$work/out/ends$n.bin" || fail "$end: the job differs from the bytes sent"
  [ "$(finished_jobs "ends$n")" = 1 ] || fail "$end: not one job: $(lpstat -W completed -o "ends$n")"
  [ -z "$(lpstat -o "ends$n" 2>/dev/null)" ] || fail "$end: a job was left: $(lpstat -o "ends$n")"
done

# A queue whose driver takes no text creates the job but refuses its document: the user is told,
# and the job is withdrawn at once; a signal at the prompt offers the page once more, and that
# job is withdrawn too: none is left waiting.
grep -v '^\*cupsFilter2:' "$work/recorder.ppd" >"$work/picky.ppd"
echo "*cupsFilter2: \"image/png application/vnd.cups-raw 0 $work/filter/passthru\"" >>"$work/picky.ppd"
lpadmin -p picky -E -v "file://$work/out/picky.bin" -P "$work/picky.ppd" 2>"$work/log/lpadmin.out" ||
  fail "lpadmin -p picky: $(cat "$work/log/lpadmin.out")"
start_program "lp:picky"
type_keys ' essay.txt\r\r\rp\r'
wait_until "the report" shown 'Please wait......Printing' 1
wait_until "the prompt of the refused document" waiting_for_key
kill -s TERM "$program_pid"
end_keys
wait_for_end $((128 + $(kill -l TERM)))
[ ! -s "$work/out/picky.bin" ] || fail "the queue printed the document it was to refuse"
# Two jobs: the refused one, and the page offered once more as SIGTERM ends the program; both
# withdrawn.
[ "$(finished_jobs picky)" = 2 ] || fail "the refused jobs were not withdrawn: $(lpstat -W completed -o picky)"
[ -z "$(lpstat -o picky 2>/dev/null)" ] || fail "a job was left waiting: $(lpstat -o picky)"

# A queue that takes no more jobs when the report is complete (its one job held, and a limit of
# one job): the user is told at once, and Enter submits the same report again, in full, once.
stop_cupsd
echo "MaxJobsPerPrinter 1" >>"$work/conf/cupsd.conf"
start_cupsd || fail "cupsd did not start again"
add_queue busy "$work/out/busy.bin"
hold_a_job() { lp -d busy -H indefinite "$work/run/essay.txt" >/dev/null || fail "lp -H"; }
hold_a_job
start_program "lp:busy"
type_keys ' essay.txt\r\r\rp\r'
wait_until "the report" shown 'Please wait......Printing' 1
wait_until "the prompt of the refused job" waiting_for_key
cancel -a busy || fail "cancel -a busy"
type_keys '\r'
wait_for_job busy "$work/out/busy.bin"
type_keys 'n'
end_keys
wait_for_end
shown 'DEVICE NOT READY. FIX AND PRESS ENTER.' 1 || fail "the refusal was not shown"
cmp "$work/out/direct.bin" "$work/out/busy.bin" || fail "the retried job differs from the bytes sent"
[ "$(finished_jobs busy)" = 2 ] || fail "not the held job and one report: $(lpstat -W completed -o busy)"

# The queue never takes the job and the input ends at the prompt: the report is not lost
# without a word, and no job of the program's is left behind.
hold_a_job
start_program "lp:busy"
type_keys ' essay.txt\r\r\rp\r'
wait_until "the report" shown 'Please wait......Printing' 1
wait_until "the prompt of the refused job" waiting_for_key
end_keys
wait_for_end
shown 'DEVICE NOT READY. FIX AND PRESS ENTER.' 1 || fail "the refused job was not reported"
shown 'Input past end of file in line 65' 1 || fail "the end of the input at the prompt did not stop the program"
[ "$(lpstat -o busy 2>/dev/null | wc -l)" = 1 ] || fail "a job was left: $(lpstat -o busy)"
cancel -a busy

# A refused page is offered once more when the program ends, whatever ends it: the queue takes
# jobs again before the end, and the report arrives once and whole. The program ends as it
# always does: by the signal, or with the fatal stop at the end of its input.
for end in SIGTERM SIGHUP SIGINT "input end"; do
  hold_a_job
  rm -f "$work/out/busy.bin"
  start_program "lp:busy"
  type_keys ' essay.txt\r\r\rp\r'
  wait_until "the report" shown 'Please wait......Printing' 1
  wait_until "the prompt of the refused job" waiting_for_key
  cancel -a busy || fail "cancel -a busy"
  before=$(finished_jobs busy)
  if [ "$end" = "input end" ]; then
    end_keys
    wait_for_end
    shown 'Input past end of file in line 65' 1 || fail "$end: the program did not stop at the prompt"
  else
    kill -s "${end#SIG}" "$program_pid"
    end_keys
    wait_for_end $((128 + $(kill -l "${end#SIG}")))
  fi
  wait_for_job busy "$work/out/busy.bin"
  cmp "$work/out/direct.bin" "$work/out/busy.bin" || fail "$end: the job offered at the end differs"
  [ "$(finished_jobs busy)" = $((before + 1)) ] ||
    fail "$end: not one job offered at the end: $(lpstat -W completed -o busy)"
done

# A queue deleted while the program waits at the refused page's prompt: Enter is refused again,
# with the prompt again, and the end of the input ends the program as ever.
add_queue gone "$work/out/gone.bin"
lp -d gone -H indefinite "$work/run/essay.txt" >/dev/null || fail "lp -H"
start_program "lp:gone"
type_keys ' essay.txt\r\r\rp\r'
wait_until "the report" shown 'Please wait......Printing' 1
wait_until "the prompt of the refused job" waiting_for_key
lpadmin -x gone || fail "lpadmin -x gone"
type_keys '\r'
end_keys
wait_for_end
[ "$(grep -ac 'DEVICE NOT READY. FIX AND PRESS ENTER.' "$work/log/screens")" = 2 ] ||
  fail "a deleted queue: not the refusal and the refusal again: $(grep -a . "$work/log/screens" | tail -n 4)"
shown 'Input past end of file in line 65' 1 || fail "a deleted queue: the end of the input did not stop the program"
[ ! -e "$work/out/gone.bin" ] || fail "a deleted queue printed"

# The spooler goes away while a refused page waits: Enter is refused again, with the prompt
# again; once it is back, Enter prints the report, once.
add_queue away "$work/out/away.bin"
lp -d away -H indefinite "$work/run/essay.txt" >/dev/null || fail "lp -H"
start_program "lp:away"
type_keys ' essay.txt\r\r\rp\r'
wait_until "the report" shown 'Please wait......Printing' 1
wait_until "the prompt of the refused job" waiting_for_key
cancel -a away || fail "cancel -a away"
stop_cupsd
type_keys '\r'
wait_until "the Enter taken" keys_taken
wait_until "the prompt again" waiting_for_key
start_cupsd || fail "cupsd did not start again"
type_keys '\rn'
end_keys
wait_for_end
[ "$(grep -ac 'DEVICE NOT READY. FIX AND PRESS ENTER.' "$work/log/screens")" = 2 ] ||
  fail "a spooler gone: not the refusal and the refusal again: $(grep -a . "$work/log/screens" | tail -n 4)"
wait_for_job away "$work/out/away.bin"
cmp "$work/out/direct.bin" "$work/out/away.bin" || fail "a spooler gone and back: the job differs"

# A spooler that does not answer (stopped), at the printer's open or at a page's submission, is
# a printer that is not ready: the prompt comes at the deadline, and once the spooler goes on,
# Enter prints the report, once.
if [ -z "$short_deadline" ]; then
  echo "no short-deadline library given: the stopped spooler is not tried"
else
  while read -r where; do
    add_queue "stalled$where" "$work/out/stalled$where.bin"
    start_program "lp:stalled$where" "$short_deadline"
    if [ "$where" = open ]; then
      kill -STOP "$cupsd_pid"
      type_keys ' essay.txt\r\r\rp\r'
    else
      # The page is refused first (the queue holds its one job), then the spooler stops.
      lp -d "stalled$where" -H indefinite "$work/run/essay.txt" >/dev/null || fail "lp -H"
      type_keys ' essay.txt\r\r\rp\r'
      wait_until "the report" shown 'Please wait......Printing' 1
      wait_until "the prompt of the refused job" waiting_for_key
      cancel -a "stalled$where" || fail "cancel -a stalled$where"
      kill -STOP "$cupsd_pid"
      type_keys '\r'
    fi
    wait_until "the keys taken ($where)" keys_taken
    wait_until "the prompt of the stopped spooler ($where)" waiting_for_key
    kill -CONT "$cupsd_pid"
    type_keys '\rn'
    end_keys
    wait_for_end
    shown 'DEVICE NOT READY. FIX AND PRESS ENTER.' 1 || fail "$where: the stopped spooler was not reported"
    wait_for_job "stalled$where" "$work/out/stalled$where.bin"
    cmp "$work/out/direct.bin" "$work/out/stalled$where.bin" || fail "$where: the job differs"
    jobs=$(finished_jobs "stalled$where")
    [ "$where" = open ] && [ "$jobs" != 1 ] && fail "$where: not one job: $(lpstat -W completed -o "stalled$where")"
    [ "$where" = submission ] && [ "$jobs" != 2 ] &&
      fail "$where: not the held job and one report: $(lpstat -W completed -o "stalled$where")"
  done <<'PLACES'
open
submission
PLACES
fi

echo "ok"
