#!/usr/bin/env bash
# Times a whole `quarnel-circuit-runner verify --backend arkworks` process against
# `snarkjs groth16 verify` on the same key, proof and public inputs (the snarkjs
# fixtures of verifier/testdata, four public inputs), in one hyperfine run.
# Targets: the in-process verify under 10 ms median and at least 150 times faster than
# snarkjs.
#   bench/verify.sh [path/to/quarnel-circuit-runner]
set -euo pipefail

root_dir="$(cd "$(dirname "$0")/.." && pwd)"
binary="${1:-$root_dir/build/bench/circuit-runner/quarnel-circuit-runner}"
snarkjs="$root_dir/toolchain/node_modules/.bin/snarkjs"
fixtures="$root_dir/verifier/testdata/three_inputs"
key="$fixtures/verification_key.json"
proof="$fixtures/proof_small.json"
public="$fixtures/public_small.json"

if ! command -v hyperfine >/dev/null 2>&1; then
  sudo=()
  if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends hyperfine
fi
if [ ! -x "$snarkjs" ]; then "$root_dir/scripts/install-deps" --test; fi
if [ -z "${1:-}" ]; then
  cmake -S "$root_dir" -B "$root_dir/build/bench" -DCMAKE_BUILD_TYPE=Release -DQUARNEL_BUILD_TESTS=OFF \
    -DQUARNEL_BUILD_BENCHMARKS=ON -DQUARNEL_STATIC=ON >/dev/null
  cmake --build "$root_dir/build/bench" -j 4 --target quarnel-circuit-runner >/dev/null
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Both must accept the proof, or the timings compare different work.
NO_COLOR=1 "$binary" verify --backend arkworks --verification-key "$key" --public "$public" --proof "$proof"
"$snarkjs" groth16 verify "$key" "$public" "$proof" | grep -q "OK!"

hyperfine --shell=none --warmup 5 --runs 100 --export-csv "$work/times.csv" --output=null \
  --command-name "verify --backend arkworks" \
  "$binary verify --backend arkworks --verification-key $key --public $public --proof $proof" \
  --command-name "snarkjs groth16 verify" \
  "$snarkjs groth16 verify $key $public $proof"

# times.csv: command,mean,stddev,median,user,system,min,max (seconds)
awk -F, '
  NR == 2 { ours = $4; name_ours = $1 }
  NR == 3 { theirs = $4; name_theirs = $1 }
  END {
    ratio = theirs / ours
    printf "%s: %.2f ms median; %s: %.1f ms median; %.0fx faster (targets: under 10 ms, at least 150x)\n",
           name_ours, ours * 1000, name_theirs, theirs * 1000, ratio
    exit (ours < 0.010 && ratio >= 150) ? 0 : 1
  }' "$work/times.csv"
