// Writes bn254/testdata/vectors.json: BN254 points, sums, multiples, membership cases and pairing values
// computed by @noble/curves, each pairing value confirmed by mcl-wasm. The C++ unit tests read the file,
// so they need no Node. Scalars come from a fixed seed, so a rerun writes the same file.
//   node toolchain/bn254-vectors.mjs
import { createHash } from 'node:crypto';
import { writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { bn254 } from '@noble/curves/bn254.js';
import mcl from 'mcl-wasm';

const outputPath = fileURLToPath(new URL('../bn254/testdata/vectors.json', import.meta.url));
const { Fp, Fp2, Fp12 } = bn254.fields;
const G1 = bn254.G1.Point;
const G2 = bn254.G2.Point;
const r = bn254.fields.Fr.ORDER;

let counter = 0;
// A deterministic stream of integers below `bound`.
function randomBelow(bound) {
  const digest = createHash('sha512').update(`quarnel bn254 vectors ${counter++}`).digest('hex');
  return BigInt('0x' + digest) % bound;
}
const randomScalar = () => 1n + randomBelow(r - 1n);

const text = (value) => value.toString();
const fq2Text = (value) => [text(value.c0), text(value.c1)];
function g1Text(point) {
  if (point.is0()) return null;
  const { x, y } = point.toAffine();
  return [text(x), text(y)];
}
function g2Text(point) {
  if (point.is0()) return null;
  const { x, y } = point.toAffine();
  return [fq2Text(x), fq2Text(y)];
}
// The snarkjs layout of an Fq12 value: [c0, c1], each [c0, c1, c2] of Fq2 pairs.
const fq12Text = (value) => [value.c0, value.c1].map((half) => [half.c0, half.c1, half.c2].map(fq2Text));

// Multiplication by any integer, for the cofactor part of the twist that noble's own checks refuse.
function multiplyAnyScalar(point, scalar) {
  let result = point.subtract(point);
  for (let bit = BigInt(scalar.toString(2).length) - 1n; bit >= 0n; bit--) {
    result = result.double();
    if ((scalar >> bit) & 1n) result = result.add(point);
  }
  return result;
}

function groupVectors(Point, pointText) {
  const multiples = [];
  for (let i = 0; i < 8; i++) {
    const scalar = randomScalar();
    multiples.push({ scalar: text(scalar), point: pointText(Point.BASE.multiply(scalar)) });
  }
  multiples.push({ scalar: text(r - 1n), point: pointText(Point.BASE.multiply(r - 1n)) });
  multiples.push({ scalar: '1', point: pointText(Point.BASE) });
  const sums = [];
  for (let i = 0; i < 4; i++) {
    const a = Point.BASE.multiply(randomScalar());
    const b = Point.BASE.multiply(randomScalar());
    sums.push({ a: pointText(a), b: pointText(b), sum: pointText(a.add(b)), double_a: pointText(a.double()) });
  }
  const a = Point.BASE.multiply(randomScalar());
  sums.push({ a: pointText(a), b: pointText(a.negate()), sum: null, double_a: pointText(a.double()) });
  return { generator: pointText(Point.BASE), multiples, sums };
}

// Points of the twist outside G2: random points of the whole twist group (order r h), and their
// multiples by r, which have no G2 component at all.
function randomTwistPoint() {
  const b = G2.CURVE().b;
  while (true) {
    const x = Fp2.create({ c0: randomBelow(Fp.ORDER), c1: randomBelow(Fp.ORDER) });
    try {
      return new G2(x, Fp2.sqrt(Fp2.add(Fp2.mul(Fp2.sqr(x), x), b)), Fp2.ONE);
    } catch {
      // x^3 + b has no square root: no point with this x.
    }
  }
}

function twistPointsOutsideG2() {
  const points = [];
  while (points.length < 6) {
    const point = randomTwistPoint();
    if (point.isTorsionFree()) continue;
    points.push(point, multiplyAnyScalar(point, r));
  }
  for (const point of points) {
    if (point.is0() || point.isTorsionFree()) throw new Error('expected a point outside G2');
  }
  return points.map(g2Text);
}

// The twist group has the squarefree order r h, so it is cyclic and holds exactly one subgroup of
// each prime order q dividing the cofactor h. A point generating each one: a subgroup test that
// refuses all four refuses every point outside G2.
const cofactorPrimes = [10069n, 5864401n, 1875725156269n, 197620364512881247228717050342013327560683201906968909n];
function cofactorTorsion() {
  const h = G2.CURVE().h;
  if (cofactorPrimes.reduce((a, b) => a * b) !== h) throw new Error('cofactor factorisation is wrong');
  return cofactorPrimes.map((q) => {
    while (true) {
      const point = multiplyAnyScalar(randomTwistPoint(), (r * h) / q);
      if (point.is0()) continue;
      if (!multiplyAnyScalar(point, q).is0()) throw new Error(`point of order ${q} expected`);
      return { order: text(q), point: g2Text(point) };
    }
  });
}

function offCurve(Point, pointText, bump) {
  return [1, 2, 3].map(() => {
    const text = pointText(Point.BASE.multiply(randomScalar()));
    return bump(text);
  });
}

await mcl.init(mcl.BN_SNARK1);
function mclPairing(g1, g2) {
  const p = new mcl.G1();
  p.setStr(`1 ${g1[0]} ${g1[1]}`, 10);
  const q = new mcl.G2();
  q.setStr(`1 ${g2[0][0]} ${g2[0][1]} ${g2[1][0]} ${g2[1][1]}`, 10);
  return mcl.pairing(p, q).getStr(10).split(' ');
}

function pairingVectors() {
  const cases = [[G1.BASE, G2.BASE]];
  for (let i = 0; i < 4; i++) cases.push([G1.BASE.multiply(randomScalar()), G2.BASE.multiply(randomScalar())]);
  return cases.map(([p, q]) => {
    const g1 = g1Text(p);
    const g2 = g2Text(q);
    const value = fq12Text(bn254.pairing(p, q));
    if (JSON.stringify(value.flat(2)) !== JSON.stringify(mclPairing(g1, g2))) {
      throw new Error('@noble/curves and mcl-wasm disagree on a pairing');
    }
    return { g1, g2, value };
  });
}

// One product of three pairings, the shape of a Groth16 check.
function pairingProduct() {
  const pairs = [0, 1, 2].map(() => ({ g1: G1.BASE.multiply(randomScalar()), g2: G2.BASE.multiply(randomScalar()) }));
  const product = bn254.pairingBatch(pairs);
  const separately = pairs.map(({ g1, g2 }) => bn254.pairing(g1, g2)).reduce((a, b) => Fp12.mul(a, b));
  if (!Fp12.eql(product, separately)) throw new Error('@noble/curves batch pairing disagrees with itself');
  return { pairs: pairs.map(({ g1, g2 }) => ({ g1: g1Text(g1), g2: g2Text(g2) })), value: fq12Text(product) };
}

const vectors = {
  source: '@noble/curves 2.4.0 (pairings confirmed by mcl-wasm 2.4.1), toolchain/bn254-vectors.mjs',
  g1: {
    ...groupVectors(G1, g1Text),
    off_curve: offCurve(G1, g1Text, ([x, y]) => [x, text((BigInt(y) + 1n) % Fp.ORDER)]),
  },
  g2: {
    ...groupVectors(G2, g2Text),
    outside_subgroup: twistPointsOutsideG2(),
    cofactor_torsion: cofactorTorsion(),
    off_curve: offCurve(G2, g2Text, ([x, y]) => [x, [y[0], text((BigInt(y[1]) + 1n) % Fp.ORDER)]]),
  },
  pairings: pairingVectors(),
  pairing_product: pairingProduct(),
};

writeFileSync(outputPath, JSON.stringify(vectors, null, 1) + '\n');
console.log(`wrote ${outputPath}`);
