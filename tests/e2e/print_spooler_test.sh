#!/bin/bash
# Printing through the print spooler. A private cupsd (its own configuration, spool and socket
# under a temporary directory) gets a queue that records every job it is given to a file; the
# program prints its report there, once named by SCRIBOMETRIX_LPT1=lp:QUEUE and once as the
# default queue, and each job must hold exactly the bytes the program sends to a printer file.
# The spooler runs as the user who runs the test; root is not needed.
set -u
binary=${1:?usage: print_spooler_test.sh PATH-TO-SCRIBOMETRIX}
binary=$(cd "$(dirname "$binary")" && pwd)/$(basename "$binary")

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
for tool in lp lpadmin lpstat; do
  command -v "$tool" >/dev/null || fail "no $tool (Debian package cups-client; make test-deps installs it)"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/scribo-cups.XXXXXX") || fail "no temporary directory"
chmod 755 "$work"  # run as root, the spooler runs the queue's filter as its own user
cupsd_pid=""
cleanup() {
  if [ -n "$cupsd_pid" ]; then
    kill "$cupsd_pid" 2>/dev/null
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

"$cupsd" -f -c "$work/conf/cupsd.conf" -s "$work/conf/cups-files.conf" >"$work/log/cupsd.out" 2>&1 &
cupsd_pid=$!
export CUPS_SERVER="$work/cups.sock"
for _ in $(seq 100); do
  kill -0 "$cupsd_pid" 2>/dev/null || break
  lpstat -r 2>/dev/null | grep -q 'is running' && break
  sleep 0.1
done
if ! lpstat -r 2>/dev/null | grep -q 'is running'; then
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

# A queue that does not exist: the spooler refuses the job, which the program must report (as
# a device failure when the job is handed over, or a device that went away while writing).
print_report "lp:nosuchqueue"
grep -qE 'BAD DISK|Device' "$work/log/screens" || fail "a refused job went unreported: $(tail -n 8 "$work/log/screens")"

echo "ok"
