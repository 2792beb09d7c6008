#!/usr/bin/env bash
# Fuzzes imageReadPpm in both image builds (Lumivex's and tervik's) with
# libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer.
#
#   bash tests/fuzz/run_fuzz.sh SECONDS [WORKERS]
#
# SECONDS is split between the two builds. WORKERS > 1 runs libFuzzer's fork
# mode with that many processes. Exits non-zero on any crash, leak, timeout,
# out-of-memory or sanitizer report; the failing input is left in
# build-fuzz/artifacts/. Needs clang and libclang-rt-14-dev.
set -euo pipefail

seconds=${1:?usage: run_fuzz.sh SECONDS [WORKERS]}
workers=${2:-1}
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$root/build-fuzz
seeds=$root/tests/fuzz/corpus
mkdir -p "$out/artifacts"

# The project's flags (bit-exact floating point) plus the fuzzer's.
flags=(-std=c++20 -O2 -g -Wall -Wextra -ffp-contract=off -fno-omit-frame-pointer
       -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all)
sources=("$root/image/image.cpp" "$root/image/large_alloc.cpp" "$root/image/cpu_features.cpp" "$root/image/pixel_copy.cpp"
         "$root/image/ppm_read.cpp" "$root/image/ppm_write.cpp" "$root/image/ppm_content.cpp"
         "$root"/image/output/*.cpp
         "$root/tests/fuzz/ppm_read_fuzz.cpp")

builds=(lumivex tervik)
for build in "${builds[@]}"; do
  define=IMAGE_${build^^}_BUILD
  clang++ "${flags[@]}" -D"$define"=1 -I"$root" "${sources[@]}" -o "$out/ppm_read_fuzz_$build"
done

# Reading a file of a few kilobytes takes microseconds: seconds mean a hang.
share=$(( seconds / ${#builds[@]} > 0 ? seconds / ${#builds[@]} : 1 ))
options=(-max_total_time=$share -dict="$root/tests/fuzz/ppm.dict"
         -timeout=5 -rss_limit_mb=2048 -malloc_limit_mb=2048 -max_len=4096
         -error_exitcode=77 -timeout_exitcode=78 -detect_leaks=1 -print_final_stats=1)
if (( workers > 1 )); then
  options+=(-fork="$workers" -ignore_crashes=0 -ignore_timeouts=0 -ignore_ooms=0)
fi
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:allocator_may_return_null=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

status=0
summary=()
for build in "${builds[@]}"; do
  work=$out/corpus-$build
  log=$out/fuzz-$build.log
  mkdir -p "$work"
  # New inputs go into the first folder only; the committed seeds stay as they are.
  set +e
  "$out/ppm_read_fuzz_$build" "${options[@]}" -artifact_prefix="$out/artifacts/$build-" \
    "$work" "$seeds" >"$log" 2>&1
  rc=$?
  set -e
  # A single process prints its total at the end; fork mode only its progress lines.
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  if [[ -z $runs ]]; then
    runs=$(sed -n 's/^#\([0-9]*\).*/\1/p' "$log" | tail -n 1)
  fi
  if grep -Eq '==ERROR:|runtime error:|SUMMARY: [A-Za-z]+Sanitizer|libFuzzer: (deadly|out-of-memory|timeout|fuzz target exited)|ppm_read_fuzz: ' "$log"; then
    if (( rc == 0 )); then rc=1; fi
  fi
  summary+=("$build: ${runs:-0} executions, exit status $rc (log: $log)")
  if (( rc != 0 )); then
    status=1
    echo "---- $build: fuzzer finding ----" >&2
    tail -n 60 "$log" >&2
  fi
done

printf '%s\n' "${summary[@]}"
exit "$status"
