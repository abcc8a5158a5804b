#include "bn254/prime_field.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "bn254/constants.hpp"
#include "testing/bn254_reference.hpp"

namespace quarnel_bn254 {
namespace {

using quarnel_testing::random_element;
using quarnel_testing::to_limbs;
using quarnel_testing::to_mpz;

TEST(Bn254Constants, ModuliFollowFromTheSeed) {
  mpz_class x(std::to_string(seed));
  EXPECT_EQ(to_mpz(base_modulus), 36 * x * x * x * x + 36 * x * x * x + 24 * x * x + 6 * x + 1);
  EXPECT_EQ(to_mpz(scalar_modulus), 36 * x * x * x * x + 36 * x * x * x + 18 * x * x + 6 * x + 1);
  EXPECT_EQ(to_mpz(base_modulus),
            mpz_class("21888242871839275222246405745257275088696311157297823662689037894645226208583"));
  EXPECT_EQ(to_mpz(scalar_modulus),
            mpz_class("21888242871839275222246405745257275088548364400416034343698204186575808495617"));
  // On G2 the twisted Frobenius acts as p = 6x^2 (mod r), and the subgroup test's relation holds.
  const mpz_class r = to_mpz(scalar_modulus);
  const mpz_class lambda = 6 * x * x;
  EXPECT_EQ(mpz_class(to_mpz(base_modulus) % r), lambda);
  EXPECT_EQ(mpz_class((x + 1 + lambda * x + lambda * lambda * x - 2 * x * lambda * lambda * lambda) % r), 0);
  EXPECT_EQ(mpz_class(std::to_string(static_cast<std::uint64_t>(ate_loop_count >> 64))) * (mpz_class(1) << 64) +
                mpz_class(std::to_string(static_cast<std::uint64_t>(ate_loop_count))),
            6 * x + 2);
}

template <class Field>
class PrimeFieldTest : public ::testing::Test {};
using Fields = ::testing::Types<Fq, Fr>;
TYPED_TEST_SUITE(PrimeFieldTest, Fields);

// Operands for the comparisons with GMP: the edges of the range and random values.
template <class Field>
std::vector<Field> sample_elements() {
  mpz_class m = to_mpz(Field::modulus);
  std::vector<Field> elements{Field::zero(), Field::one(), *Field::from_canonical(to_limbs(m - 1)),
                              *Field::from_canonical(to_limbs(m - 2)), *Field::from_canonical(to_limbs((m - 1) / 2)),
                              *Field::from_canonical(to_limbs((m + 1) / 2))};
  for (int i = 0; i < 20; ++i) elements.push_back(random_element<Field>());
  return elements;
}

TYPED_TEST(PrimeFieldTest, ArithmeticAgreesWithGmp) {
  using Field = TypeParam;
  const mpz_class m = to_mpz(Field::modulus);
  auto reduced = [&m](const mpz_class& value) -> mpz_class {
    mpz_class remainder = value % m;
    return remainder < 0 ? mpz_class(remainder + m) : remainder;
  };
  auto elements = sample_elements<Field>();
  for (const Field& a : elements) {
    const mpz_class x = to_mpz(a);
    EXPECT_EQ(to_mpz(-a), reduced(-x));
    EXPECT_EQ(to_mpz(a.square()), reduced(x * x));
    EXPECT_EQ(to_mpz(a.doubled()), reduced(2 * x));
    EXPECT_EQ(to_mpz(a.halved().doubled()), x);
    if (a.is_zero()) {
      EXPECT_FALSE(a.inverse().has_value());
    } else {
      mpz_class expected;
      mpz_invert(expected.get_mpz_t(), x.get_mpz_t(), m.get_mpz_t());
      EXPECT_EQ(to_mpz(*a.inverse()), expected);
    }
    for (const Field& b : elements) {
      const mpz_class y = to_mpz(b);
      EXPECT_EQ(to_mpz(a + b), reduced(x + y));
      EXPECT_EQ(to_mpz(a - b), reduced(x - y));
      EXPECT_EQ(to_mpz(a * b), reduced(x * y));
    }
  }
}

TYPED_TEST(PrimeFieldTest, CompoundAssignmentMayAliasItsOperand) {
  using Field = TypeParam;
  Field a = random_element<Field>();
  const Field original = a;
  a *= a;
  EXPECT_EQ(a, original.square());
  a += a;
  EXPECT_EQ(a, original.square().doubled());
  a -= a;
  EXPECT_TRUE(a.is_zero());
}

TYPED_TEST(PrimeFieldTest, CanonicalFormRejectsTheModulusAndAbove) {
  using Field = TypeParam;
  const mpz_class m = to_mpz(Field::modulus);
  EXPECT_FALSE(Field::from_canonical(Field::modulus).has_value());
  EXPECT_FALSE(Field::from_canonical(to_limbs(m + 1)).has_value());
  EXPECT_FALSE(Field::from_canonical({~0ULL, ~0ULL, ~0ULL, ~0ULL}).has_value());
  EXPECT_EQ(to_mpz(Field::from_canonical(to_limbs(m - 1))->to_canonical()), m - 1);
  EXPECT_EQ(Field::from_u64(0), Field::zero());
  EXPECT_EQ(to_mpz(Field::from_u64(~0ULL)), mpz_class("18446744073709551615"));
  EXPECT_EQ(Field::one().pow(Field::modulus), Field::one());
  Field a = random_element<Field>();
  EXPECT_EQ(a.pow(Field::modulus), a);  // Fermat
}

}  // namespace
}  // namespace quarnel_bn254
