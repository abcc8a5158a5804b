#!/usr/bin/env bash
# Writes bn254/testdata/verification_key.json, proof.json and public.json: a Groth16 key and a proof
# made by the pinned circom and snarkjs for bn254/testdata/multiplier.circom (a = 3, b = 11). The
# key's vk_alphabeta_12 is snarkjs's own value of e(alpha, beta), and the proof is one that snarkjs
# accepts: known answers the pairing tests hold ours against.
#   toolchain/bn254-snarkjs-key.sh
set -euo pipefail

root_dir="$(cd "$(dirname "$0")/.." && pwd)"
bin="$root_dir/toolchain/node_modules/.bin"
testdata="$root_dir/bn254/testdata"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$bin/circom2" "$testdata/multiplier.circom" --r1cs --wasm -o "$work"
"$bin/snarkjs" powersoftau new bn128 4 "$work/pot_0.ptau"
"$bin/snarkjs" powersoftau contribute "$work/pot_0.ptau" "$work/pot_1.ptau" --name=first -e="$(head -c 32 /dev/urandom | base64)"
"$bin/snarkjs" powersoftau prepare phase2 "$work/pot_1.ptau" "$work/pot.ptau"
"$bin/snarkjs" groth16 setup "$work/multiplier.r1cs" "$work/pot.ptau" "$work/key_0.zkey"
"$bin/snarkjs" zkey contribute "$work/key_0.zkey" "$work/key_1.zkey" --name=second -e="$(head -c 32 /dev/urandom | base64)"
"$bin/snarkjs" zkey export verificationkey "$work/key_1.zkey" "$testdata/verification_key.json"

echo '{"a": "3", "b": "11"}' > "$work/input.json"
"$bin/snarkjs" wtns calculate "$work/multiplier_js/multiplier.wasm" "$work/input.json" "$work/witness.wtns"
"$bin/snarkjs" groth16 prove "$work/key_1.zkey" "$work/witness.wtns" "$testdata/proof.json" "$testdata/public.json"
"$bin/snarkjs" groth16 verify "$testdata/verification_key.json" "$testdata/public.json" "$testdata/proof.json"
