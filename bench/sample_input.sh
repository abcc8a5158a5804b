#!/usr/bin/env bash
# Times a whole `quarnel-circuit-runner sample-input` process against a bare
# `openssl` process that signs the same 721-byte signing input with the same key:
# the signature is the one costly step, so the whole subcommand should stay within
# twice that. Needs hyperfine (Debian package `hyperfine`) and a Release build:
#   make bench && bench/sample_input.sh [path/to/quarnel-circuit-runner]
set -euo pipefail

root_dir="$(cd "$(dirname "$0")/.." && pwd)"
binary="${1:-$root_dir/build/bench/circuit-runner/quarnel-circuit-runner}"
key="$root_dir/shared/testdata/rsa_test_key.pem"
target_ratio=2

if ! command -v hyperfine >/dev/null 2>&1; then
  echo "sample_input.sh: hyperfine is missing (apt-get install hyperfine)" >&2
  exit 2
fi
if [ ! -x "$binary" ]; then
  echo "sample_input.sh: no binary at $binary (run make bench first)" >&2
  exit 2
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The signing input is the token without its signature part.
NO_COLOR=1 "$binary" --workspace "$work/workspace" sample-input >/dev/null
jwt="$(sed -n 's/^  "jwt": "\(.*\)",$/\1/p' "$work/workspace/inputs/metadata.json")"
printf '%s' "${jwt%.*}" >"$work/signing-input"
echo "signing input: $(wc -c <"$work/signing-input") bytes"

hyperfine --shell=none --warmup 10 --runs 300 --export-csv "$work/times.csv" \
  --command-name "sample-input" "$binary --workspace $work/workspace sample-input" \
  --command-name "openssl sign" "openssl dgst -sha256 -sign $key -out $work/signature $work/signing-input" \
  --output=null

# times.csv: command,mean,stddev,median,user,system,min,max (seconds)
awk -F, -v target="$target_ratio" '
  NR == 2 { whole = $2; name_whole = $1 }
  NR == 3 { bare = $2; name_bare = $1 }
  END {
    ratio = whole / bare
    printf "%s: %.2f ms mean; %s: %.2f ms mean; ratio %.2f (target at most %d)\n",
           name_whole, whole * 1000, name_bare, bare * 1000, ratio, target
    exit ratio <= target ? 0 : 1
  }' "$work/times.csv"
