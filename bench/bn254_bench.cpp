// Speed of the BN254 arithmetic on the paths a Groth16 check takes. Build and run:
//   make bench && build/bench/bench/bn254_bench
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "bn254/pairing.hpp"
#include "bn254/scalar_multiplication.hpp"

namespace quarnel_bn254 {
namespace {

Limbs scalar(std::uint64_t seed) {
  return {0x9e3779b97f4a7c15ULL * seed, 0xbf58476d1ce4e5b9ULL * seed, 0x94d049bb133111ebULL * seed,
          0x0fffffffffffffffULL & (0x2545f4914f6cdd1dULL * seed)};
}

G1Affine g1_point(std::uint64_t seed) { return scalar_mul(g1_generator(), scalar(seed)).to_affine(); }
G2Affine g2_point(std::uint64_t seed) { return scalar_mul(g2_generator(), scalar(seed)).to_affine(); }

void FqMultiplication(benchmark::State& state) {
  Fq a = *Fq::from_canonical(scalar(1));
  const Fq b = *Fq::from_canonical(scalar(2));
  for (auto _ : state) {
    a = a * b;
    benchmark::DoNotOptimize(a);
  }
}
BENCHMARK(FqMultiplication);

void Fq12Multiplication(benchmark::State& state) {
  Fq12 a = *pairing(g1_point(1), g2_point(2));
  const Fq12 b = *pairing(g1_point(3), g2_point(4));
  for (auto _ : state) {
    a = a * b;
    benchmark::DoNotOptimize(a);
  }
}
BENCHMARK(Fq12Multiplication);

void MillerLoop(benchmark::State& state) {
  const G1Affine p = g1_point(1);
  const G2Prepared q = prepare_g2(g2_point(2));
  for (auto _ : state) benchmark::DoNotOptimize(miller_loop(p, q));
}
BENCHMARK(MillerLoop)->Unit(benchmark::kMicrosecond);

void PrepareG2(benchmark::State& state) {
  const G2Affine q = g2_point(2);
  for (auto _ : state) benchmark::DoNotOptimize(prepare_g2(q));
}
BENCHMARK(PrepareG2)->Unit(benchmark::kMicrosecond);

void FinalExponentiation(benchmark::State& state) {
  const Fq12 f = miller_loop(g1_point(1), prepare_g2(g2_point(2)));
  for (auto _ : state) benchmark::DoNotOptimize(final_exponentiation(f));
}
BENCHMARK(FinalExponentiation)->Unit(benchmark::kMicrosecond);

// One full pairing from affine points: preparation, Miller loop, final exponentiation.
void Pairing(benchmark::State& state) {
  const G1Affine p = g1_point(1);
  const G2Affine q = g2_point(2);
  for (auto _ : state) benchmark::DoNotOptimize(pairing(p, q));
}
BENCHMARK(Pairing)->Unit(benchmark::kMicrosecond);

// Three G2 points prepared, one multi-Miller loop over the three pairs, one final exponentiation.
void ThreePairProduct(benchmark::State& state) {
  const std::array<G1Affine, 3> g1{g1_point(1), g1_point(2), g1_point(3)};
  const std::array<G2Affine, 3> g2{g2_point(4), g2_point(5), g2_point(6)};
  for (auto _ : state) {
    const std::array<G2Prepared, 3> prepared{prepare_g2(g2[0]), prepare_g2(g2[1]), prepare_g2(g2[2])};
    const std::array<MillerTerm, 3> terms{{{g1[0], prepared[0]}, {g1[1], prepared[1]}, {g1[2], prepared[2]}}};
    benchmark::DoNotOptimize(final_exponentiation(multi_miller_loop(terms)));
  }
}
BENCHMARK(ThreePairProduct)->Unit(benchmark::kMicrosecond);

void G2SubgroupTest(benchmark::State& state) {
  const G2Affine q = g2_point(7);
  for (auto _ : state) benchmark::DoNotOptimize(is_in_prime_subgroup(q));
}
BENCHMARK(G2SubgroupTest)->Unit(benchmark::kMicrosecond);

// The input combination ic[0] + x1 ic[1] + ... for range(0) public inputs.
void InputCombination(benchmark::State& state) {
  std::vector<G1Affine> points;
  std::vector<Fr> scalars;
  for (std::int64_t i = 0; i < state.range(0); ++i) {
    points.push_back(g1_point(static_cast<std::uint64_t>(i) + 10));
    scalars.push_back(*Fr::from_canonical(scalar(static_cast<std::uint64_t>(i) + 20)));
  }
  for (auto _ : state) benchmark::DoNotOptimize(multi_scalar_sum(points, scalars));
}
BENCHMARK(InputCombination)->Arg(1)->Arg(2)->Arg(18)->Unit(benchmark::kMicrosecond);

// The pairing work of one Groth16 verification as the verifier does it: the equation
// e(A, B) = e(alpha, beta) e(L, gamma) e(C, delta) checked as
// e(A, B) e(-L, gamma) e(-C, delta) e(-alpha, beta) = 1, one multi-Miller loop over the four pairs
// and one final exponentiation, every G2 point prepared anew, as on each call.
void Groth16ShapedCheck(benchmark::State& state) {
  const G1Affine alpha = g1_point(1), a = g1_point(2), inputs = g1_point(3), c = g1_point(4);
  const G2Affine beta = g2_point(5), b = g2_point(6), gamma = g2_point(7), delta = g2_point(8);
  for (auto _ : state) {
    const G1Affine minus_inputs = -inputs;
    const G1Affine minus_c = -c;
    const G1Affine minus_alpha = -alpha;
    const G2Prepared prepared_b = prepare_g2(b);
    const G2Prepared prepared_gamma = prepare_g2(gamma);
    const G2Prepared prepared_delta = prepare_g2(delta);
    const G2Prepared prepared_beta = prepare_g2(beta);
    const std::array<MillerTerm, 4> terms{
        {{a, prepared_b}, {minus_inputs, prepared_gamma}, {minus_c, prepared_delta}, {minus_alpha, prepared_beta}}};
    const std::optional<Fq12> product = final_exponentiation(multi_miller_loop(terms));
    benchmark::DoNotOptimize(product && *product == Fq12::one());
  }
}
BENCHMARK(Groth16ShapedCheck)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quarnel_bn254
