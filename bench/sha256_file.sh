#!/usr/bin/env bash
# Hashes a 1 GiB file with package::sha256_file (through build/bench's
# quarnel-sha256-file) and with `openssl dgst -sha256` in the same run. It fails
# unless ours takes at most 1.1 times openssl's mean time and peaks under 16 MiB.
set -euo pipefail

root_dir="$(cd "$(dirname "$0")/.." && pwd)"
max_ratio=1.10
max_rss_kib=16384

# hyperfine and GNU time are needed only here, not by the build or the tests.
missing=()
command -v hyperfine >/dev/null 2>&1 || missing+=(hyperfine)
[ -x /usr/bin/time ] || missing+=(time)
if [ ${#missing[@]} -gt 0 ]; then
  sudo=()
  if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

make -C "$root_dir" bench JOBS="${JOBS:-4}" >/dev/null
ours="$root_dir/build/bench/bench/quarnel-sha256-file"

work_dir="$(mktemp -d)"
trap 'rm -rf "$work_dir"' EXIT
data="$work_dir/data-1GiB"
head -c 1073741824 /dev/urandom >"$data"

ours_digest="$("$ours" "$data" | cut -d' ' -f1)"
openssl_digest="$(openssl dgst -sha256 -r "$data" | cut -d' ' -f1)"
if [ "$ours_digest" != "$openssl_digest" ]; then
  echo "digests differ: ours $ours_digest, openssl $openssl_digest" >&2
  exit 1
fi

hyperfine --warmup 2 --runs "${RUNS:-10}" -N --export-csv "$work_dir/times.csv" \
  -n package::sha256_file "$ours $data" \
  -n "openssl dgst -sha256" "openssl dgst -sha256 $data"

peak_rss_kib() {
  /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {print $2}'
}
ours_rss="$(peak_rss_kib "$ours" "$data")"
openssl_rss="$(peak_rss_kib openssl dgst -sha256 "$data")"

# CSV columns: command,mean,stddev,median,user,system,min,max
ours_mean="$(awk -F, 'NR == 2 {print $2}' "$work_dir/times.csv")"
openssl_mean="$(awk -F, 'NR == 3 {print $2}' "$work_dir/times.csv")"
ratio="$(awk -v a="$ours_mean" -v b="$openssl_mean" 'BEGIN {printf "%.3f", a / b}')"

echo
echo "mean time: package::sha256_file ${ours_mean} s, openssl ${openssl_mean} s, ratio ${ratio} (limit ${max_ratio})"
echo "peak RSS:  package::sha256_file ${ours_rss} KiB, openssl ${openssl_rss} KiB (limit ${max_rss_kib} KiB)"

status=0
if awk -v r="$ratio" -v m="$max_ratio" 'BEGIN {exit !(r > m)}'; then
  echo "FAIL: package::sha256_file is slower than ${max_ratio}x openssl" >&2
  status=1
fi
if [ "$ours_rss" -ge "$max_rss_kib" ]; then
  echo "FAIL: package::sha256_file peaked at ${ours_rss} KiB" >&2
  status=1
fi
exit $status
