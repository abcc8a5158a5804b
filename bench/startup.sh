#!/usr/bin/env bash
# Times how close quarnel-circuit-runner starts to the floor of exec: `--version`
# against an empty statically linked C program in one hyperfine run (target: at most
# 1.6 times its median), then the whole `verify --backend arkworks` process against
# `snarkjs groth16 verify` with bench/verify.sh (target: at least 150 times faster).
#   bench/startup.sh [path/to/quarnel-circuit-runner]
set -euo pipefail

root_dir="$(cd "$(dirname "$0")/.." && pwd)"
binary="${1:-$root_dir/build/bench/circuit-runner/quarnel-circuit-runner}"
max_ratio=1.6

# verify.sh installs hyperfine and builds the binary when none is given.
status=0
"$root_dir/bench/verify.sh" "$@" || status=1

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
printf 'int main(void) { return 0; }\n' >"$work/empty.c"
cc -O2 -static -o "$work/empty" "$work/empty.c"

hyperfine --shell=none --warmup 100 --runs 2000 --export-csv "$work/times.csv" --output=null \
  --command-name "empty static C program" "$work/empty" \
  --command-name "quarnel-circuit-runner --version" "$binary --version"

# times.csv: command,mean,stddev,median,user,system,min,max (seconds)
awk -F, -v target="$max_ratio" '
  NR == 2 { floor = $4; name_floor = $1 }
  NR == 3 { ours = $4; name_ours = $1 }
  END {
    ratio = ours / floor
    printf "%s: %.3f ms median; %s: %.3f ms median; ratio %.2f (target at most %.1f)\n",
           name_ours, ours * 1000, name_floor, floor * 1000, ratio, target
    exit ratio <= target ? 0 : 1
  }' "$work/times.csv" || status=1
exit $status
