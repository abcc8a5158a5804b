#include "bn254/decimal.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "testing/bn254_reference.hpp"

namespace quarnel_bn254 {
namespace {

using quarnel_testing::random_engine;
using quarnel_testing::to_mpz;

const mpz_class prime_p("21888242871839275222246405745257275088696311157297823662689037894645226208583");
const mpz_class order_r("21888242871839275222246405745257275088548364400416034343698204186575808495617");

std::optional<mpz_class> parse_fq(const std::string& text) {
  auto element = from_decimal<Fq>(text);
  if (!element) return std::nullopt;
  return to_mpz(*element);
}

// A false positive of GCC 12: inlined at -O3, the copies in "-" + std::string look overlapping to it,
// and it reports them at the test's closing brace.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
TEST(DecimalText, SignsDigitsAndUnderscores) {
  struct Case {
    std::string text;
    mpz_class expected;
  };
  const Case cases[] = {
      {"0", 0},
      {"5", 5},
      {"+5", 5},
      {"0005", 5},
      {"5_0", 50},
      {"5__0_", 50},
      {"-0", 0},
      {"-1", prime_p - 1},
      {"-5_0", prime_p - 50},
      {prime_p.get_str(), 0},
      {"-" + prime_p.get_str(), 0},
      {mpz_class(prime_p + 7).get_str(), 7},
      {mpz_class(5 * prime_p + 7).get_str(), 7},
      {"-" + mpz_class(3 * prime_p + 1).get_str(), prime_p - 1},
      {"18446744073709551616", mpz_class("18446744073709551616")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_fq(c.text), std::optional<mpz_class>(c.expected)) << c.text;
  }
}
#pragma GCC diagnostic pop

TEST(DecimalText, RejectsEverythingElse) {
  for (const char* text : {"", "-", "+", "-+5", "+-5", "++5", "--5", "_5", "-_5", " 5", "5 ", "0x5", "5.0", "5e0",
                           "five", "5\n", "\xd9\xa5" /* ARABIC-INDIC DIGIT FIVE */, "5-", "1,000"}) {
    EXPECT_FALSE(from_decimal<Fq>(text).has_value()) << text;
    EXPECT_FALSE(from_decimal<Fr>(text).has_value()) << text;
  }
}

TEST(DecimalText, LongTextsReduceLikeGmp) {
  std::uniform_int_distribution<int> digit('0', '9');
  for (std::size_t length : {1u, 18u, 19u, 20u, 38u, 76u, 77u, 78u, 200u, 1000u}) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text.push_back(static_cast<char>(digit(random_engine())));
    const mpz_class value(text, 10);
    EXPECT_EQ(to_mpz(*from_decimal<Fq>(text)), mpz_class(value % prime_p)) << text;
    EXPECT_EQ(to_mpz(*from_decimal<Fr>(text)), mpz_class(value % order_r)) << text;
    mpz_class negated = order_r - value % order_r;
    EXPECT_EQ(to_mpz(*from_decimal<Fr>("-" + text)), mpz_class(negated % order_r)) << text;
  }
}

TEST(DecimalText, ScalarFieldReducesModuloR) {
  EXPECT_EQ(to_mpz(*from_decimal<Fr>(order_r.get_str())), 0);
  EXPECT_EQ(to_mpz(*from_decimal<Fr>("-1")), order_r - 1);
  // p is above r: as a scalar it is p - r.
  EXPECT_EQ(to_mpz(*from_decimal<Fr>(prime_p.get_str())), prime_p - order_r);
}

}  // namespace
}  // namespace quarnel_bn254
