#include "verifier/field_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using quarnel_bn254::Fq;
using quarnel_bn254::Fr;
using quarnel_verifier::decimal_to_fq;
using quarnel_verifier::decimal_to_public_input;

const std::string p = "21888242871839275222246405745257275088696311157297823662689037894645226208583";
const std::string r = "21888242871839275222246405745257275088548364400416034343698204186575808495617";
const std::string r_minus_1 = "21888242871839275222246405745257275088548364400416034343698204186575808495616";

TEST(DecimalToFq, ReducesModuloP) {
  const struct {
    std::string text;
    Fq expected;
  } cases[] = {
      {"0", Fq::zero()},
      {"5", Fq::from_u64(5)},
      {"+5", Fq::from_u64(5)},
      {"0005", Fq::from_u64(5)},
      {"5_0", Fq::from_u64(50)},
      {"5__0_", Fq::from_u64(50)},
      {"-1", -Fq::one()},
      {"-0", Fq::zero()},
      {p, Fq::zero()},
      {p + "0", Fq::zero()},
      {"-" + p, Fq::zero()},
      {"21888242871839275222246405745257275088696311157297823662689037894645226208584", Fq::one()},
      {"-21888242871839275222246405745257275088696311157297823662689037894645226208582", Fq::one()},
  };
  for (const auto& c : cases) {
    auto value = decimal_to_fq(c.text);
    ASSERT_TRUE(value) << c.text;
    EXPECT_EQ(*value, c.expected) << c.text;
  }
}

TEST(DecimalToFq, RejectsAnythingButOneSignAndDigits) {
  for (const std::string& text :
       std::vector<std::string>{"", "-", "+", "-+5", "+-5", "++5", "--5", "_5", "-_5", " 5", "5 ", "0x5", "5.0", "5e0",
                                "５", "5\n", "five", std::string("5\0", 2)}) {
    auto value = decimal_to_fq(text);
    ASSERT_FALSE(value) << text;
    EXPECT_EQ(value.error().message(), "invalid Fq element: " + text);
    EXPECT_TRUE(value.error().causes().empty());
  }
}

TEST(PublicInput, AcceptsEveryWritingOfAnIntegerBelowR) {
  const struct {
    std::string text;
    Fr expected;
  } cases[] = {
      {"0", Fr::zero()},
      {"-0", Fr::zero()},
      {"-0_000", Fr::zero()},
      {"+7", Fr::from_u64(7)},
      {"0007", Fr::from_u64(7)},
      {"7_0", Fr::from_u64(70)},
      {r_minus_1, -Fr::one()},
      {"+000" + r_minus_1, -Fr::one()},
      {"2188824287183927522224640574525727508854836440041603434369820418657580849561_6", -Fr::one()},
      {std::string(500, '0') + "1", Fr::one()},
  };
  for (const auto& c : cases) {
    auto value = decimal_to_public_input(c.text);
    ASSERT_TRUE(value) << c.text << ": " << value.error().message();
    EXPECT_EQ(*value, c.expected) << c.text;
  }
}

// A value at or above r, or a negative one, would be reduced to one that a proof for
// another public value also proves; such texts are refused, not reduced.
TEST(PublicInput, RefusesValuesOutsideZeroToRMinusOne) {
  for (const std::string& text : std::vector<std::string>{
           r, "0" + r, "2188824287183927522224640574525727508854836440041603434369820418657580849561_7",
           "21888242871839275222246405745257275088548364400416034343698204186575808495618",
           "99999999999999999999999999999999999999999999999999999999999999999999999999999",
           "100000000000000000000000000000000000000000000000000000000000000000000000000000", p, "-1", "-" + r_minus_1,
           "-" + r, "", "+", "-", "x", "1 ", "0x1", "1.0", "_1"}) {
    auto value = decimal_to_public_input(text);
    ASSERT_FALSE(value) << text;
    EXPECT_EQ(value.error().message(), "invalid Fr element: " + text);
    EXPECT_TRUE(value.error().causes().empty());
  }
}

// A text of megabytes where a number was expected is shown by its start alone.
TEST(PublicInput, AFarTooLongTextIsShownByItsStart) {
  const std::string text = std::string(100'000, '9') + "\n";
  auto value = decimal_to_public_input(text);
  ASSERT_FALSE(value);
  EXPECT_EQ(value.error().message(), "invalid Fr element: \"" + std::string(40, '9') + "\"...");
}

}  // namespace
