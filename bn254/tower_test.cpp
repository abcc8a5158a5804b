#include <gtest/gtest.h>

#include <array>

#include "bn254/fq12.hpp"
#include "bn254/fq2.hpp"
#include "bn254/fq6.hpp"
#include "testing/bn254_reference.hpp"

namespace quarnel_bn254 {
namespace {

using quarnel_testing::power;
using quarnel_testing::random_fq12;
using quarnel_testing::random_fq2;
using quarnel_testing::random_fq6;
using quarnel_testing::to_mpz;

// The reference: Fq12 seen as Fq2[w]/(w^6 - xi), multiplied as polynomials by the schoolbook rule,
// with the Fq2 products written out too. It shares nothing with the library's Karatsuba formulas,
// its tower of Fq6 and its multiplications by v and xi.
Fq2 schoolbook_fq2(const Fq2& a, const Fq2& b) { return {a.c0 * b.c0 - a.c1 * b.c1, a.c0 * b.c1 + a.c1 * b.c0}; }

const Fq2 xi_by_hand{Fq::from_u64(9), Fq::from_u64(1)};

std::array<Fq2, 6> w_coefficients(const Fq12& f) { return {f.c0.c0, f.c1.c0, f.c0.c1, f.c1.c1, f.c0.c2, f.c1.c2}; }

Fq12 from_w_coefficients(const std::array<Fq2, 6>& a) { return {{a[0], a[2], a[4]}, {a[1], a[3], a[5]}}; }

Fq12 schoolbook(const Fq12& x, const Fq12& y) {
  auto a = w_coefficients(x);
  auto b = w_coefficients(y);
  std::array<Fq2, 11> product{};
  for (std::size_t i = 0; i < 6; ++i) {
    for (std::size_t j = 0; j < 6; ++j) product[i + j] += schoolbook_fq2(a[i], b[j]);
  }
  // w^6 = xi folds the top five coefficients back down.
  for (std::size_t k = 6; k < 11; ++k) product[k - 6] += schoolbook_fq2(product[k], xi_by_hand);
  return from_w_coefficients({product[0], product[1], product[2], product[3], product[4], product[5]});
}

Fq12 embed(const Fq6& a) { return {a, Fq6::zero()}; }

const mpz_class prime_p("21888242871839275222246405745257275088696311157297823662689037894645226208583");

TEST(Fq2, ProductsMatchTheSchoolbookRule) {
  for (int i = 0; i < 20; ++i) {
    Fq2 a = random_fq2();
    Fq2 b = random_fq2();
    EXPECT_EQ(a * b, schoolbook_fq2(a, b));
    EXPECT_EQ(a.square(), schoolbook_fq2(a, a));
    EXPECT_EQ(a.mul_by_xi(), schoolbook_fq2(a, xi_by_hand));
    EXPECT_EQ(a * b.c0, schoolbook_fq2(a, Fq2{b.c0, Fq::zero()}));
    EXPECT_EQ(a * *a.inverse(), Fq2::one());
    EXPECT_EQ(a.halved().doubled(), a);
  }
  EXPECT_EQ(xi, xi_by_hand);
  EXPECT_FALSE(Fq2::zero().inverse().has_value());
  // u^2 = -1
  Fq2 u{Fq::zero(), Fq::one()};
  EXPECT_EQ(u.square(), -Fq2::one());
}

TEST(Fq2, ConjugationIsThePowerP) {
  Fq2 a = random_fq2();
  EXPECT_EQ(a.conjugate(), a.pow(base_modulus));
}

TEST(Fq6, ProductsMatchTheSchoolbookRule) {
  for (int i = 0; i < 10; ++i) {
    Fq6 a = random_fq6();
    Fq6 b = random_fq6();
    EXPECT_EQ(embed(a * b), schoolbook(embed(a), embed(b)));
    EXPECT_EQ(embed(a.square()), schoolbook(embed(a), embed(a)));
    EXPECT_EQ(embed(a.mul_by_v()), schoolbook(embed(a), embed(Fq6{Fq2::zero(), Fq2::one(), Fq2::zero()})));
    EXPECT_EQ(embed(a.mul_by_01(b.c0, b.c1)), schoolbook(embed(a), embed(Fq6{b.c0, b.c1, Fq2::zero()})));
    EXPECT_EQ(embed(a * b.c2), schoolbook(embed(a), embed(Fq6{b.c2, Fq2::zero(), Fq2::zero()})));
    EXPECT_EQ(a * *a.inverse(), Fq6::one());
  }
  EXPECT_FALSE(Fq6::zero().inverse().has_value());
}

TEST(Fq12, ProductsMatchTheSchoolbookRule) {
  for (int i = 0; i < 10; ++i) {
    Fq12 a = random_fq12();
    Fq12 b = random_fq12();
    EXPECT_EQ(a * b, schoolbook(a, b));
    EXPECT_EQ(a.square(), schoolbook(a, a));
    Fq2 d0 = random_fq2(), d3 = random_fq2(), d4 = random_fq2();
    Fq12 line{{d0, Fq2::zero(), Fq2::zero()}, {d3, d4, Fq2::zero()}};
    EXPECT_EQ(a.mul_by_line(d0, d3, d4), schoolbook(a, line));
    EXPECT_EQ(a * *a.inverse(), Fq12::one());
  }
  EXPECT_FALSE(Fq12::zero().inverse().has_value());
  // Only zero lacks an inverse: a value with a zero half still has one.
  Fq12 half_zero{Fq6::zero(), random_fq6()};
  EXPECT_EQ(half_zero * *half_zero.inverse(), Fq12::one());
}

TEST(Fq12, ProductsMayAliasTheirOperands) {
  Fq12 a = random_fq12();
  const Fq12 original = a;
  a *= a;
  EXPECT_EQ(a, schoolbook(original, original));
}

TEST(Fq12, FrobeniusMapsArePowersOfP) {
  Fq12 a = random_fq12();
  Fq12 to_p = power(a, prime_p);
  EXPECT_EQ(a.frobenius(), to_p);
  EXPECT_EQ(a.frobenius_square(), power(to_p, prime_p));
  EXPECT_EQ(a.frobenius_cube(), power(power(to_p, prime_p), prime_p));
  EXPECT_EQ(a.frobenius().frobenius().frobenius().frobenius().frobenius().frobenius(), a.conjugate());
}

TEST(Fq12, CyclotomicSquareEqualsSquareInTheCyclotomicSubgroup) {
  for (int i = 0; i < 5; ++i) {
    Fq12 a = random_fq12();
    // a^((p^6 - 1)(p^2 + 1)) lies in the cyclotomic subgroup.
    Fq12 b = a.conjugate() * *a.inverse();
    Fq12 cyclotomic = b.frobenius_square() * b;
    EXPECT_EQ(cyclotomic.cyclotomic_square(), cyclotomic.square());
    EXPECT_EQ(cyclotomic * cyclotomic.conjugate(), Fq12::one());
  }
}

}  // namespace
}  // namespace quarnel_bn254
