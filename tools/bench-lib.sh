# Shell functions of the benchmark scripts (sourced).

# Runs a command and prints its wall time in seconds (three decimals).
timed() {
  local start end
  start=$(date +%s.%N)
  "$@"
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}
