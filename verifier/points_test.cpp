#include "verifier/points.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bn254/decimal.hpp"
#include "testing/program.hpp"
#include "verifier/verifier_error.hpp"

namespace {

using nlohmann::json;
using quarnel_verifier::parse_g1;
using quarnel_verifier::parse_g2;
using quarnel_verifier::validate_g2;
using quarnel_verifier::verifier_error_of;
using quarnel_verifier::VerifierError;

// The G2 generator of EIP-197, as snarkjs writes it (c0 before c1).
const json g2_x = {"10857046999023057135944570762232829481370756359578518086990519993285655852781",
                   "11559732032986387107991004021392285783925812861821192530917403151452391805634"};
const json g2_y = {"8495653923123431417604973247489272438418190587263600148770280649306958101930",
                   "4082367875863433681332203403145435568316851327593401208105741076214120093531"};
// Points of the twist outside G2, made by @noble/curves for the curve library's tests.
json points_outside_g2() {
  std::ifstream file(quarnel_testing::source_dir() / "bn254" / "testdata" / "vectors.json");
  return json::parse(file).at("g2").at("outside_subgroup");
}

quarnel_bn254::Fq fq(const std::string& text) { return *quarnel_bn254::from_decimal<quarnel_bn254::Fq>(text); }

struct Rejection {
  const char* array;
  std::string message;
  std::optional<VerifierError> kind;
};

TEST(ParseG1, AcceptsTheAffinePairAndIgnoresLaterElements) {
  for (const char* text :
       {R"(["1", "2"])", R"(["1", "2", "1"])", R"(["1", "2", "0"])", R"(["1", "2", 7, null])", R"(["+1", "0_2"])"}) {
    const json value = json::parse(text);
    auto point = parse_g1(&value);
    ASSERT_TRUE(point) << text << ": " << point.error().message();
    EXPECT_EQ(*point, quarnel_bn254::g1_generator()) << text;
    EXPECT_FALSE(point->infinity);
  }
}

TEST(ParseG1, CoordinatesAreReducedModuloP) {
  const json value = {"21888242871839275222246405745257275088696311157297823662689037894645226208584",
                      "-21888242871839275222246405745257275088696311157297823662689037894645226208581"};
  auto point = parse_g1(&value);
  ASSERT_TRUE(point) << point.error().message();
  EXPECT_EQ(*point, quarnel_bn254::g1_generator());
}

TEST(ParseG1, RejectsInOrder) {
  const Rejection cases[] = {
      {"null", "G1 point must be an array", std::nullopt},
      {R"({"x": "1"})", "G1 point must be an array", std::nullopt},
      {R"("1")", "G1 point must be an array", std::nullopt},
      {"[]", "invalid coordinate array: expected at least two coordinates for G1", VerifierError::InvalidCoordinate},
      {R"(["1"])", "invalid coordinate array: expected at least two coordinates for G1",
       VerifierError::InvalidCoordinate},
      {R"([1, "2"])", "G1 x must be string", std::nullopt},
      {R"([1, 2])", "G1 x must be string", std::nullopt},
      {R"(["abc", 5])", "invalid Fq element: abc", std::nullopt},
      {R"(["1", 2])", "G1 y must be string", std::nullopt},
      {R"(["1", "2.0"])", "invalid Fq element: 2.0", std::nullopt},
      {R"(["1", "3"])", "point not on curve or wrong subgroup", VerifierError::InvalidPoint},
      // The point at infinity in projective form reads as the affine (0, 1).
      {R"(["0", "1", "0"])", "point not on curve or wrong subgroup", VerifierError::InvalidPoint},
      {R"(["0", "0"])", "point not on curve or wrong subgroup", VerifierError::InvalidPoint},
  };
  for (const auto& c : cases) {
    const json value = json::parse(c.array);
    auto point = parse_g1(&value);
    ASSERT_FALSE(point) << c.array;
    EXPECT_EQ(point.error().chain(), std::vector<std::string>{c.message}) << c.array;
    EXPECT_EQ(verifier_error_of(point.error()), c.kind) << c.array;
  }
  auto missing = parse_g1(nullptr);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "G1 point must be an array");
}

TEST(ParseG2, AcceptsTheGeneratorWhateverFollows) {
  for (const json& value :
       {json::array({g2_x, g2_y}), json::array({g2_x, g2_y, {"1", "0"}}), json::array({g2_x, g2_y, "z", 5}),
        json::array({{g2_x[0], g2_x[1], "extra"}, {g2_y[0], g2_y[1], 9}})}) {
    auto point = parse_g2(&value);
    ASSERT_TRUE(point) << value.dump() << ": " << point.error().message();
    EXPECT_EQ(*point, quarnel_bn254::g2_generator());
  }
}

TEST(ParseG2, RejectsInOrder) {
  const json good_x = g2_x;
  const struct {
    json value;
    std::string message;
    std::optional<VerifierError> kind;
  } cases[] = {
      {nullptr, "G2 point must be an array", std::nullopt},
      {"x", "G2 point must be an array", std::nullopt},
      {json::object(), "G2 point must be an array", std::nullopt},
      {json::array(), "invalid coordinate array: expected at least two coordinate pairs for G2",
       VerifierError::InvalidCoordinate},
      {json::array({g2_x}), "invalid coordinate array: expected at least two coordinate pairs for G2",
       VerifierError::InvalidCoordinate},
      {json::array({"1", g2_y}), "G2 x must be an array", std::nullopt},
      {json::array({g2_x, "1"}), "G2 y must be an array", std::nullopt},
      // The kinds of x and y are checked before their lengths.
      {json::array({{"1"}, 5}), "G2 y must be an array", std::nullopt},
      {json::array({{"1"}, g2_y}), "invalid coordinate array: G2 coordinates must have two Fq components",
       VerifierError::InvalidCoordinate},
      {json::array({g2_x, json::array()}), "invalid coordinate array: G2 coordinates must have two Fq components",
       VerifierError::InvalidCoordinate},
      {json::array({{1, "1"}, g2_y}), "G2 x.c0 must be string", std::nullopt},
      // Each component is converted as soon as it is found to be a string.
      {json::array({{"q", 1}, g2_y}), "invalid Fq element: q", std::nullopt},
      {json::array({{"1", 1}, g2_y}), "G2 x.c1 must be string", std::nullopt},
      {json::array({{"1", "q"}, {1, 1}}), "invalid Fq element: q", std::nullopt},
      {json::array({g2_x, {nullptr, "1"}}), "G2 y.c0 must be string", std::nullopt},
      {json::array({g2_x, {"1", false}}), "G2 y.c1 must be string", std::nullopt},
      {json::array({g2_x, {"1", "1e3"}}), "invalid Fq element: 1e3", std::nullopt},
      {json::array({g2_x, {g2_y[1], g2_y[0]}}), "point not on curve or wrong subgroup", VerifierError::InvalidPoint},
      {json::array({{"0", "0"}, {"1", "0"}, {"0", "0"}}), "point not on curve or wrong subgroup",
       VerifierError::InvalidPoint},
  };
  for (const auto& c : cases) {
    auto point = parse_g2(&c.value);
    ASSERT_FALSE(point) << c.value.dump();
    EXPECT_EQ(point.error().chain(), std::vector<std::string>{c.message}) << c.value.dump();
    EXPECT_EQ(verifier_error_of(point.error()), c.kind) << c.value.dump();
  }
}

TEST(ValidateG2, OnTheTwistIsNotEnough) {
  const json outside_points = points_outside_g2();
  ASSERT_FALSE(outside_points.empty());
  for (const json& point : outside_points) {
    const quarnel_bn254::G2Affine outside{
        {fq(point[0][0]), fq(point[0][1])}, {fq(point[1][0]), fq(point[1][1])}, false};
    ASSERT_TRUE(outside.is_on_curve());
    auto rejected = validate_g2(outside);
    ASSERT_FALSE(rejected);
    EXPECT_EQ(verifier_error_of(rejected.error()), VerifierError::InvalidPoint);
    EXPECT_EQ(rejected.error().chain(), std::vector<std::string>{"point not on curve or wrong subgroup"});

    auto parsed = parse_g2(&point);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(verifier_error_of(parsed.error()), VerifierError::InvalidPoint);
  }
  EXPECT_TRUE(validate_g2(quarnel_bn254::g2_generator()));
  EXPECT_TRUE(validate_g2(-quarnel_bn254::g2_generator()));
}

}  // namespace
