#include <gtest/gtest.h>

#include <vector>

#include "bn254/g1.hpp"
#include "bn254/g2.hpp"
#include "bn254/scalar_multiplication.hpp"
#include "testing/bn254_reference.hpp"

namespace quarnel_bn254 {
namespace {

using quarnel_testing::bn254_test_data;
using quarnel_testing::fr_from_json;
using quarnel_testing::g1_from_json;
using quarnel_testing::g2_from_json;
using quarnel_testing::random_element;

const nlohmann::json& vectors() { return bn254_test_data("vectors.json"); }

// The same checks for both groups, against the points @noble/curves computed.
template <class Curve>
struct GroupCase;

template <>
struct GroupCase<G1Curve> {
  static constexpr const char* name = "g1";
  static G1Affine parse(const nlohmann::json& point) { return g1_from_json(point); }
  static G1Affine generator() { return g1_generator(); }
};

template <>
struct GroupCase<G2Curve> {
  static constexpr const char* name = "g2";
  static G2Affine parse(const nlohmann::json& point) { return g2_from_json(point); }
  static G2Affine generator() { return g2_generator(); }
};

template <class Curve>
class CurveTest : public ::testing::Test {
 protected:
  const nlohmann::json& data() const { return vectors().at(GroupCase<Curve>::name); }
};

using Curves = ::testing::Types<G1Curve, G2Curve>;
TYPED_TEST_SUITE(CurveTest, Curves);

TYPED_TEST(CurveTest, GeneratorMatchesTheReference) {
  using Case = GroupCase<TypeParam>;
  EXPECT_EQ(Case::generator(), Case::parse(this->data().at("generator")));
  EXPECT_TRUE(Case::generator().is_on_curve());
}

TYPED_TEST(CurveTest, MultiplesMatchTheReference) {
  using Case = GroupCase<TypeParam>;
  for (const auto& entry : this->data().at("multiples")) {
    const auto expected = Case::parse(entry.at("point"));
    EXPECT_TRUE(expected.is_on_curve());
    const Limbs scalar = fr_from_json(entry.at("scalar")).to_canonical();
    EXPECT_EQ(scalar_mul(Case::generator(), scalar).to_affine(), expected) << entry.at("scalar");
  }
}

TYPED_TEST(CurveTest, SumsAndDoublingsMatchTheReference) {
  using Case = GroupCase<TypeParam>;
  using Jacobian = JacobianPoint<TypeParam>;
  for (const auto& entry : this->data().at("sums")) {
    const auto a = Case::parse(entry.at("a"));
    const auto b = Case::parse(entry.at("b"));
    const auto sum = Case::parse(entry.at("sum"));
    const auto double_a = Case::parse(entry.at("double_a"));
    const Jacobian ja = Jacobian::from_affine(a);
    // The second operand in both forms, and with a Z other than 1.
    const Jacobian jb = Jacobian::from_affine(b).doubled() + -Jacobian::from_affine(b);
    EXPECT_EQ((ja + b).to_affine(), sum);
    EXPECT_EQ((ja + jb).to_affine(), sum);
    EXPECT_EQ((jb + ja).to_affine(), sum);
    EXPECT_EQ(ja.doubled().to_affine(), double_a);
    EXPECT_EQ((ja + a).to_affine(), double_a);
    EXPECT_EQ((ja + Jacobian::from_affine(a).doubled() + -ja).to_affine(), double_a);
    EXPECT_EQ(ja + -ja, Jacobian::identity());
    EXPECT_EQ(ja + Jacobian::identity(), ja);
    EXPECT_EQ(Jacobian::identity() + a, ja);
    EXPECT_EQ(ja + AffinePoint<TypeParam>::identity(), ja);
  }
}

TYPED_TEST(CurveTest, OffCurvePointsAreRefused) {
  using Case = GroupCase<TypeParam>;
  for (const auto& point : this->data().at("off_curve")) EXPECT_FALSE(Case::parse(point).is_on_curve()) << point;
  EXPECT_TRUE(AffinePoint<TypeParam>::identity().is_on_curve());
  // (0, 1) is what the projective form of infinity reads as in affine coordinates: off both curves.
  auto zero_one = Case::generator();
  zero_one.x = {};
  zero_one.y = decltype(zero_one.y)::one();
  EXPECT_FALSE(zero_one.is_on_curve());
}

TYPED_TEST(CurveTest, IdentityAndZeroScalars) {
  using Case = GroupCase<TypeParam>;
  using Jacobian = JacobianPoint<TypeParam>;
  EXPECT_TRUE(scalar_mul(Case::generator(), Limbs{}).is_identity());
  EXPECT_TRUE(scalar_mul(AffinePoint<TypeParam>::identity(), Limbs{5, 0, 0, 0}).is_identity());
  EXPECT_TRUE(scalar_mul(Case::generator(), scalar_modulus).is_identity());
  EXPECT_EQ(scalar_mul(Case::generator(), Limbs{1, 0, 0, 0}).to_affine(), Case::generator());
  EXPECT_EQ(Jacobian::identity().to_affine(), AffinePoint<TypeParam>::identity());
  EXPECT_EQ(-AffinePoint<TypeParam>::identity(), AffinePoint<TypeParam>::identity());
  EXPECT_TRUE(Jacobian::identity().doubled().is_identity());
}

TEST(G2Subgroup, MultiplesOfTheGeneratorAreAccepted) {
  for (const auto& entry : vectors().at("g2").at("multiples")) {
    const G2Affine point = g2_from_json(entry.at("point"));
    EXPECT_TRUE(is_in_prime_subgroup(point));
    EXPECT_TRUE(scalar_mul(point, scalar_modulus).is_identity());
  }
  EXPECT_TRUE(is_in_prime_subgroup(G2Affine::identity()));
}

// Random points of the whole twist group, and points of its cofactor part alone ([r] of a random
// point): the fast test must refuse all of them, as the slow [r] Q = 0 does.
TEST(G2Subgroup, TwistPointsOutsideG2AreRefused) {
  const auto& outside = vectors().at("g2").at("outside_subgroup");
  ASSERT_FALSE(outside.empty());
  for (const auto& entry : outside) {
    const G2Affine point = g2_from_json(entry);
    ASSERT_TRUE(point.is_on_curve()) << entry;
    EXPECT_FALSE(scalar_mul(point, scalar_modulus).is_identity()) << entry;
    EXPECT_FALSE(is_in_prime_subgroup(point)) << entry;
  }
}

// The twist group is cyclic (its order r h is squarefree), so it has exactly one subgroup of each
// prime order q dividing h. Refusing a generator of each refuses every point outside G2: the set the
// test accepts is a subgroup, and any larger one would contain one of these.
TEST(G2Subgroup, EveryPrimeOrderOfTheCofactorIsRefused) {
  const auto& torsion = vectors().at("g2").at("cofactor_torsion");
  ASSERT_EQ(torsion.size(), 4u);
  mpz_class cofactor = 1;
  for (const auto& entry : torsion) {
    const mpz_class order(entry.at("order").get<std::string>());
    cofactor *= order;
    const G2Affine point = g2_from_json(entry.at("point"));
    ASSERT_TRUE(point.is_on_curve()) << entry;
    EXPECT_TRUE(scalar_mul(point, quarnel_testing::to_limbs(order)).is_identity()) << entry;
    EXPECT_FALSE(scalar_mul(point, scalar_modulus).is_identity()) << entry;
    EXPECT_FALSE(is_in_prime_subgroup(point)) << entry;
  }
  const mpz_class p = quarnel_testing::to_mpz(base_modulus);
  const mpz_class r = quarnel_testing::to_mpz(scalar_modulus);
  EXPECT_EQ(cofactor, 2 * p - r);
}

TEST(G2Subgroup, TwistedFrobeniusActsAsPOnG2) {
  const G2Affine q = g2_generator();
  // psi(Q) = [p] Q = [p mod r] Q on G2, and psi commutes with Jacobian coordinates.
  EXPECT_EQ(twisted_frobenius(q), scalar_mul(q, base_modulus).to_affine());
  const G2Jacobian jacobian = G2Jacobian::from_affine(q).doubled();
  EXPECT_EQ(twisted_frobenius(jacobian).to_affine(), twisted_frobenius(jacobian.to_affine()));
}

TEST(MultiScalarSum, EqualsTheSumOfSingleProducts) {
  std::vector<G1Affine> points;
  std::vector<Fr> scalars;
  G1Jacobian expected = G1Jacobian::identity();
  for (const auto& entry : vectors().at("g1").at("multiples")) {
    points.push_back(g1_from_json(entry.at("point")));
    scalars.push_back(random_element<Fr>());
    expected = expected + scalar_mul(points.back(), scalars.back().to_canonical());
  }
  // Terms that contribute nothing, and a repeated point.
  points.push_back(G1Affine::identity());
  scalars.push_back(random_element<Fr>());
  points.push_back(points.front());
  scalars.push_back(Fr::zero());
  points.push_back(points.front());
  scalars.push_back(-scalars.front());
  expected = expected + -scalar_mul(points.front(), scalars.front().to_canonical());
  EXPECT_EQ(multi_scalar_sum(points, scalars), expected);
  EXPECT_TRUE(multi_scalar_sum({}, {}).is_identity());
}

TEST(MultiScalarSum, CancellingTermsGiveTheIdentity) {
  const G1Affine p = g1_generator();
  const Fr a = random_element<Fr>();
  const std::vector<G1Affine> points{p, p};
  const std::vector<Fr> scalars{a, -a};
  EXPECT_TRUE(multi_scalar_sum(points, scalars).is_identity());
}

TEST(AffineBatch, KeepsIdentitiesInPlace) {
  const std::vector<G1Jacobian> points{G1Jacobian::identity(), G1Jacobian::from_affine(g1_generator()).doubled(),
                                       G1Jacobian::identity(), scalar_mul(g1_generator(), Limbs{7, 0, 0, 0})};
  const auto affine = to_affine_batch<G1Curve>(points);
  ASSERT_EQ(affine.size(), points.size());
  for (std::size_t i = 0; i < points.size(); ++i) EXPECT_EQ(affine[i], points[i].to_affine());
}

}  // namespace
}  // namespace quarnel_bn254
