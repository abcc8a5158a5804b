#include "bn254/pairing.hpp"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "bn254/scalar_multiplication.hpp"
#include "testing/bn254_reference.hpp"

namespace quarnel_bn254 {
namespace {

using quarnel_testing::bn254_test_data;
using quarnel_testing::fq12_from_json;
using quarnel_testing::fr_from_json;
using quarnel_testing::g1_from_json;
using quarnel_testing::g2_from_json;
using quarnel_testing::power;
using quarnel_testing::random_element;
using quarnel_testing::random_fq12;
using quarnel_testing::to_mpz;

const mpz_class prime_p = to_mpz(base_modulus);
const mpz_class order_r = to_mpz(scalar_modulus);
const mpz_class seed_x(std::to_string(seed));

G1Affine g1_times(const Fr& scalar) { return scalar_mul(g1_generator(), scalar.to_canonical()).to_affine(); }
G2Affine g2_times(const Fr& scalar) { return scalar_mul(g2_generator(), scalar.to_canonical()).to_affine(); }

Fq12 checked_pairing(const G1Affine& p, const G2Affine& q) {
  std::optional<Fq12> value = pairing(p, q);
  EXPECT_TRUE(value.has_value());
  return value.value_or(Fq12::zero());
}

TEST(PairingKnownAnswers, MatchNobleAndMcl) {
  for (const auto& entry : bn254_test_data("vectors.json").at("pairings")) {
    EXPECT_EQ(checked_pairing(g1_from_json(entry.at("g1")), g2_from_json(entry.at("g2"))),
              fq12_from_json(entry.at("value")))
        << entry.at("g1");
  }
}

TEST(PairingKnownAnswers, ProductOfThreeMatchesNoble) {
  const auto& product = bn254_test_data("vectors.json").at("pairing_product");
  std::vector<G1Affine> g1;
  std::vector<G2Prepared> g2;
  for (const auto& pair : product.at("pairs")) {
    g1.push_back(g1_from_json(pair.at("g1")));
    g2.push_back(prepare_g2(g2_from_json(pair.at("g2"))));
  }
  const std::array<MillerTerm, 3> terms{{{g1[0], g2[0]}, {g1[1], g2[1]}, {g1[2], g2[2]}}};
  EXPECT_EQ(final_exponentiation(multi_miller_loop(terms)), fq12_from_json(product.at("value")));
}

// snarkjs writes its own e(alpha, beta) into every verification key it exports.
TEST(PairingKnownAnswers, MatchesSnarkjsAlphaBeta) {
  const auto& key = bn254_test_data("verification_key.json");
  const G1Affine alpha = g1_from_json(key.at("vk_alpha_1"));
  const G2Affine beta = g2_from_json(key.at("vk_beta_2"));
  ASSERT_TRUE(alpha.is_on_curve());
  ASSERT_TRUE(beta.is_on_curve() && is_in_prime_subgroup(beta));
  EXPECT_EQ(checked_pairing(alpha, beta), fq12_from_json(key.at("vk_alphabeta_12")));
}

// The Groth16 equation e(A, B) e(L, -gamma) e(C, -delta) = e(alpha, beta), L = IC[0] + sum x_i IC[i],
// on a proof that snarkjs accepts, then with a public input changed.
bool groth16_holds(const nlohmann::json& key, const nlohmann::json& proof, const std::vector<Fr>& inputs) {
  std::vector<G1Affine> ic;
  for (const auto& point : key.at("IC")) ic.push_back(g1_from_json(point));
  const G1Affine combined =
      (multi_scalar_sum(std::span(ic).subspan(1), inputs) + ic.front()).to_affine();
  const G1Affine a = g1_from_json(proof.at("pi_a"));
  const G1Affine c = g1_from_json(proof.at("pi_c"));
  const G2Prepared b = prepare_g2(g2_from_json(proof.at("pi_b")));
  const G2Prepared minus_gamma = prepare_g2(-g2_from_json(key.at("vk_gamma_2")));
  const G2Prepared minus_delta = prepare_g2(-g2_from_json(key.at("vk_delta_2")));
  const std::array<MillerTerm, 3> terms{{{a, b}, {combined, minus_gamma}, {c, minus_delta}}};
  const std::optional<Fq12> product = final_exponentiation(multi_miller_loop(terms));
  const std::optional<Fq12> alpha_beta = pairing(g1_from_json(key.at("vk_alpha_1")), g2_from_json(key.at("vk_beta_2")));
  return product.has_value() && alpha_beta.has_value() && *product == *alpha_beta;
}

TEST(PairingKnownAnswers, SnarkjsProofSatisfiesTheGroth16Equation) {
  const auto& key = bn254_test_data("verification_key.json");
  const auto& proof = bn254_test_data("proof.json");
  std::vector<Fr> inputs;
  for (const auto& input : bn254_test_data("public.json")) inputs.push_back(fr_from_json(input));
  ASSERT_EQ(inputs.size() + 1, key.at("IC").size());
  EXPECT_TRUE(groth16_holds(key, proof, inputs));
  inputs.back() = inputs.back() + Fr::one();
  EXPECT_FALSE(groth16_holds(key, proof, inputs));
}

// Our final exponentiation (like snarkjs's) is the textbook (p^12 - 1)/r followed by the power
// m = 2x(6x^2 + 3x + 1), computed here the slow way.
TEST(FinalExponentiation, IsTheTextbookExponentTimesM) {
  const mpz_class p6 = prime_p * prime_p * prime_p * prime_p * prime_p * prime_p;
  const mpz_class textbook = (p6 * p6 - 1) / order_r;
  const mpz_class m = 2 * seed_x * (6 * seed_x * seed_x + 3 * seed_x + 1);
  for (const Fq12& value : {miller_loop(g1_generator(), prepare_g2(g2_generator())), random_fq12()}) {
    EXPECT_EQ(final_exponentiation(value), power(power(value, textbook), m));
  }
}

TEST(FinalExponentiation, RefusesZero) { EXPECT_FALSE(final_exponentiation(Fq12::zero()).has_value()); }

TEST(PairingProperties, BilinearAndNonDegenerate) {
  const Fr a = random_element<Fr>();
  const Fr b = random_element<Fr>();
  const Fq12 e = checked_pairing(g1_generator(), g2_generator());
  EXPECT_NE(e, Fq12::one());
  EXPECT_EQ(power(e, order_r), Fq12::one());
  const Fq12 e_ab = checked_pairing(g1_times(a), g2_times(b));
  EXPECT_EQ(e_ab, checked_pairing(g1_times(a * b), g2_generator()));
  EXPECT_EQ(e_ab, checked_pairing(g1_generator(), g2_times(a * b)));
  EXPECT_EQ(e_ab, power(e, to_mpz(a * b)));
  // Linear in each argument: e(P1 + P2, Q) = e(P1, Q) e(P2, Q).
  const G1Affine p1 = g1_times(a);
  const G1Affine p2 = g1_times(b);
  const G2Affine q = g2_times(a + b);
  EXPECT_EQ(checked_pairing((G1Jacobian::from_affine(p1) + p2).to_affine(), q),
            checked_pairing(p1, q) * checked_pairing(p2, q));
}

TEST(PairingProperties, MultiMillerLoopIsTheProductOfSingleLoops) {
  std::vector<G1Affine> g1;
  std::vector<G2Prepared> g2;
  for (int i = 0; i < 3; ++i) {
    g1.push_back(g1_times(random_element<Fr>()));
    g2.push_back(prepare_g2(g2_times(random_element<Fr>())));
  }
  const std::array<MillerTerm, 3> terms{{{g1[0], g2[0]}, {g1[1], g2[1]}, {g1[2], g2[2]}}};
  const Fq12 product = miller_loop(g1[0], g2[0]) * miller_loop(g1[1], g2[1]) * miller_loop(g1[2], g2[2]);
  EXPECT_EQ(multi_miller_loop(terms), product);
}

// e(aP, Q) e(-P, aQ) = 1 through a single final exponentiation: the shape of every pairing check.
TEST(PairingProperties, CancellingProductIsOne) {
  const Fr a = random_element<Fr>();
  const G1Affine a_p = g1_times(a);
  const G1Affine minus_p = -g1_generator();
  const G2Prepared q = prepare_g2(g2_generator());
  const G2Prepared a_q = prepare_g2(g2_times(a));
  const std::array<MillerTerm, 2> terms{{{a_p, q}, {minus_p, a_q}}};
  EXPECT_EQ(final_exponentiation(multi_miller_loop(terms)), Fq12::one());
  // And a product that does not cancel is not one.
  const std::array<MillerTerm, 2> unbalanced{{{a_p, q}, {g1_generator(), a_q}}};
  EXPECT_NE(final_exponentiation(multi_miller_loop(unbalanced)), Fq12::one());
}

TEST(PairingProperties, IdentityPointsContributeOne) {
  const G1Affine p = g1_times(random_element<Fr>());
  const G2Affine q = g2_times(random_element<Fr>());
  EXPECT_EQ(checked_pairing(G1Affine::identity(), q), Fq12::one());
  EXPECT_EQ(checked_pairing(p, G2Affine::identity()), Fq12::one());
  EXPECT_EQ(checked_pairing(scalar_mul(p, Limbs{}).to_affine(), q), Fq12::one());
  EXPECT_TRUE(prepare_g2(G2Affine::identity()).is_identity());
  const G2Prepared prepared_q = prepare_g2(q);
  const G2Prepared prepared_identity = prepare_g2(G2Affine::identity());
  const G1Affine identity = G1Affine::identity();
  const std::array<MillerTerm, 3> terms{{{p, prepared_q}, {identity, prepared_q}, {p, prepared_identity}}};
  EXPECT_EQ(multi_miller_loop(terms), miller_loop(p, prepared_q));
  EXPECT_EQ(multi_miller_loop({}), Fq12::one());
}

TEST(PairingProperties, PreparedPointIsReusable) {
  const G2Prepared q = prepare_g2(g2_generator());
  const Fr a = random_element<Fr>();
  EXPECT_EQ(final_exponentiation(miller_loop(g1_times(a), q)),
            final_exponentiation(miller_loop(g1_generator(), prepare_g2(g2_times(a)))));
}

}  // namespace
}  // namespace quarnel_bn254
