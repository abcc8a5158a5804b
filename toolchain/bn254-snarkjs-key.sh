#!/usr/bin/env bash
# Writes bn254/testdata/verification_key.json: a Groth16 verification key made by the pinned snarkjs
# for bn254/testdata/multiplier.circom. Its vk_alphabeta_12 is snarkjs's own value of e(alpha, beta),
# the known answer the pairing tests hold ours against.
#   toolchain/bn254-snarkjs-key.sh
set -euo pipefail

root_dir="$(cd "$(dirname "$0")/.." && pwd)"
bin="$root_dir/toolchain/node_modules/.bin"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$bin/circom2" "$root_dir/bn254/testdata/multiplier.circom" --r1cs -o "$work"
"$bin/snarkjs" powersoftau new bn128 4 "$work/pot_0.ptau"
"$bin/snarkjs" powersoftau contribute "$work/pot_0.ptau" "$work/pot_1.ptau" --name=first -e="$(head -c 32 /dev/urandom | base64)"
"$bin/snarkjs" powersoftau prepare phase2 "$work/pot_1.ptau" "$work/pot.ptau"
"$bin/snarkjs" groth16 setup "$work/multiplier.r1cs" "$work/pot.ptau" "$work/key_0.zkey"
"$bin/snarkjs" zkey contribute "$work/key_0.zkey" "$work/key_1.zkey" --name=second -e="$(head -c 32 /dev/urandom | base64)"
"$bin/snarkjs" zkey export verificationkey "$work/key_1.zkey" "$root_dir/bn254/testdata/verification_key.json"
