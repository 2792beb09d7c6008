# Shared by the benchmark scripts (sourced): wall-clock seconds of one run of
# a command, a new process started directly by this shell, and the median of
# a list.

# Seconds of `"$@" > OUT` (OUT is /dev/null for a command that writes its
# own file); standard error is discarded.
seconds_to() {
  local out=$1 t0 t1
  shift
  t0=$EPOCHREALTIME
  "$@" >"$out" 2>/dev/null
  t1=$EPOCHREALTIME
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f\n", b - a }'
}

# The median of the numbers given as arguments.
median_of() {
  printf '%s\n' "$@" | sort -g |
    awk '{a[NR]=$1} END { m = NR % 2 ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2; printf "%.6f\n", m }'
}
