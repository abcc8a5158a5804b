// Times one BN254 pairing in our library (the Pairing benchmark of bn254_bench) and in mcl-wasm
// (curve BN_SNARK1, the same curve and the same pairing value) in one run, and prints the ratio.
//   make bench && node bench/pairing-vs-mcl.mjs [path to bn254_bench]
import { execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const require = createRequire(new URL('../toolchain/package.json', import.meta.url));
const mcl = require('mcl-wasm');

const repetitions = 5;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

function ourPairingMicroseconds(benchmark) {
  const output = execFileSync(benchmark, [
    '--benchmark_filter=^Pairing$',
    '--benchmark_format=json',
    `--benchmark_repetitions=${repetitions}`,
  ]);
  const runs = JSON.parse(output).benchmarks.filter((run) => run.run_type === 'iteration');
  if (runs.length === 0) throw new Error(`${benchmark} ran no Pairing benchmark`);
  const scale = { ns: 1e-3, us: 1, ms: 1e3 };
  return median(runs.map((run) => run.real_time * scale[run.time_unit]));
}

async function mclPairingMicroseconds() {
  await mcl.init(mcl.BN_SNARK1);
  const p = mcl.hashAndMapToG1('quarnel p');
  const q = mcl.hashAndMapToG2('quarnel q');
  if (p.isZero() || q.isZero() || mcl.pairing(p, q).isOne()) throw new Error('mcl-wasm test points are degenerate');
  for (let i = 0; i < 50; i++) mcl.pairing(p, q);
  const rounds = [];
  for (let round = 0; round < repetitions; round++) {
    let count = 0;
    const start = process.hrtime.bigint();
    let elapsed = 0n;
    while (elapsed < 1_000_000_000n) {
      mcl.pairing(p, q);
      count++;
      elapsed = process.hrtime.bigint() - start;
    }
    rounds.push(Number(elapsed) / 1e3 / count);
  }
  return median(rounds);
}

const benchmark = process.argv[2] ?? fileURLToPath(new URL('../build/bench/bench/bn254_bench', import.meta.url));
const ours = ourPairingMicroseconds(benchmark);
const theirs = await mclPairingMicroseconds();
console.log(`one pairing, median of ${repetitions} runs`);
console.log(`  quarnel_bn254: ${ours.toFixed(1)} us`);
console.log(`  mcl-wasm:      ${theirs.toFixed(1)} us`);
console.log(`  mcl-wasm / quarnel_bn254 = ${(theirs / ours).toFixed(2)}`);
