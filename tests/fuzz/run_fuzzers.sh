#!/bin/bash
# Runs every fuzz target of a fuzz build for a while, all at once, each on a copy of its seed
# corpus (so a run never writes into the source tree). A finding is kept under
# <build>/fuzz-artifacts/ and fails the run. With 0 seconds each target only replays its corpus
# once, input by input: the regression run of `make test`, which takes no fixed time.
#   tests/fuzz/run_fuzzers.sh BUILD_DIR [SECONDS]
set -u
build=$(cd "${1:?usage: run_fuzzers.sh BUILD_DIR [SECONDS]}" && pwd)
seconds=${2:-10}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/scribo-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT
artifacts=$build/fuzz-artifacts
mkdir -p "$artifacts"

# The longest input worth trying for each target.
max_len() {
  case $1 in
    key_decoder_fuzz) echo 10000 ;;
    text_screen_fuzz) echo 4096 ;;
    line_input_fuzz) echo 2000 ;;
    canonical_name_fuzz) echo 300 ;;
    number_text_fuzz) echo 64 ;;
    extended_float_fuzz) echo 20 ;;
    scanner_fuzz) echo 3000 ;;
    program_fuzz) echo 1000 ;;
    terminal_render_fuzz) echo 3000 ;;
    json_lines_fuzz) echo 300 ;;
    *) echo 4096 ;;
  esac
}

fuzzers=("$build"/*_fuzz)
[ -x "${fuzzers[0]}" ] || { echo "no fuzz targets in $build" >&2; exit 1; }
pids=()
for fuzzer in "${fuzzers[@]}"; do
  name=$(basename "$fuzzer")
  corpus=$work/$name
  mkdir -p "$corpus"
  [ -d "$here/corpus/$name" ] && cp "$here/corpus/$name"/* "$corpus"/
  args=(-max_len="$(max_len "$name")" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
        -artifact_prefix="$artifacts/$name-")
  if [ "$seconds" = 0 ]; then
    args+=(-runs=0)
  else
    args+=(-max_total_time="$seconds")
  fi
  dict=$here/${name%_fuzz}.dict
  [ -f "$dict" ] && args+=(-dict="$dict")
  "$fuzzer" "${args[@]}" "$corpus" >"$work/$name.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!fuzzers[@]}"; do
  name=$(basename "${fuzzers[$i]}")
  if wait "${pids[$i]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$name.log")
    if [ "$seconds" = 0 ]; then
      echo "fuzz $name: ok, its corpus of $(find "$here/corpus/$name" -type f 2>/dev/null | wc -l) inputs replayed"
    else
      echo "fuzz $name: ok, ${runs:-?} inputs in ${seconds}s"
    fi
  else
    echo "fuzz $name: FAILED (finding kept in $artifacts)"
    grep -v '^#\|^"\|NEW_FUNC' "$work/$name.log" | tail -n 40
    status=1
  fi
done
# A target that stopped on a finding leaves its tree of sample files behind (/tmp/SF<pid>).
for pid in "${pids[@]}"; do
  rm -rf "/tmp/SF$(printf '%06d' $((pid % 1000000)))"
done
exit $status
