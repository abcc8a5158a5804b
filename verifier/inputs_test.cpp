#include "verifier/inputs.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/program.hpp"
#include "verifier/verifier_error.hpp"

namespace {

using nlohmann::json;
using quarnel_verifier::VerifierError;
using quarnel_verifier::verifier_error_of;
using Chain = std::vector<std::string>;

const json g1 = {"1", "2", "1"};
const json g1_off_curve = {"1", "3", "1"};
const json g2 = json::array({{"10857046999023057135944570762232829481370756359578518086990519993285655852781",
                              "11559732032986387107991004021392285783925812861821192530917403151452391805634"},
                             {"8495653923123431417604973247489272438418190587263600148770280649306958101930",
                              "4082367875863433681332203403145435568316851327593401208105741076214120093531"},
                             {"1", "0"}});
const json g2_off_curve = json::array({{"1", "0"}, {"1", "0"}});

// A key with nPublic 2 whose points are all generators: well formed, though no proof
// fits it.
json base_key() {
  json key = json::object();
  key["protocol"] = "groth16";
  key["nPublic"] = 2;
  key["vk_alpha_1"] = g1;
  key["vk_beta_2"] = g2;
  key["vk_gamma_2"] = g2;
  key["vk_delta_2"] = g2;
  key["IC"] = json::array({g1, g1, g1});
  return key;
}

struct KeyCase {
  const char* name;
  std::function<void(json&)> change;
  Chain chain;  // empty when the key loads
  std::optional<VerifierError> kind = std::nullopt;
};

void check_key_cases(const std::vector<KeyCase>& cases) {
  for (const auto& c : cases) {
    json key = base_key();
    c.change(key);
    auto parsed = quarnel_verifier::verification_key_from_json_str(key.dump());
    if (c.chain.empty()) {
      EXPECT_TRUE(parsed) << c.name << ": " << parsed.error().message();
      continue;
    }
    ASSERT_FALSE(parsed) << c.name;
    EXPECT_EQ(parsed.error().chain(), c.chain) << c.name;
    EXPECT_EQ(verifier_error_of(parsed.error()), c.kind) << c.name;
  }
}

TEST(VerificationKeyFromJson, PublicCount) {
  const Chain missing{"missing nPublic in verification key"};
  check_key_cases({
      {"nPublic 2 with three IC points", [](json&) {}, {}},
      {"no nPublic", [](json& k) { k.erase("nPublic"); }, missing},
      {"n_public in its place", [](json& k) { k["n_public"] = k["nPublic"]; k.erase("nPublic"); }, {}},
      {"null", [](json& k) { k["nPublic"] = nullptr; }, missing},
      {"a string", [](json& k) { k["nPublic"] = "2"; }, missing},
      {"a string, with a usable n_public", [](json& k) { k["nPublic"] = "2"; k["n_public"] = 2; }, missing},
      {"negative", [](json& k) { k["nPublic"] = -1; k["n_public"] = 2; }, missing},
      {"fractional", [](json& k) { k["nPublic"] = 2.0; k["n_public"] = 2; }, missing},
      {"an array", [](json& k) { k["nPublic"] = json::array({2}); }, missing},
      {"n_public unusable too", [](json& k) { k.erase("nPublic"); k["n_public"] = 2.5; }, missing},
  });
}

// The written form decides, not the value: the JSON library keeps these apart only by
// kind, so each spelling is checked through the text.
TEST(VerificationKeyFromJson, PublicCountIsAPlainUnsignedIntegerAsWritten) {
  const auto key_with = [](const std::string& count) {
    std::string text = base_key().dump();
    const std::string written = "\"nPublic\":2";
    return text.replace(text.find(written), written.size(), "\"nPublic\":" + count);
  };
  for (const char* count : {"2.0", "2e0", "0.2e1", "-1", "-0", "1.5", "\"2\"", "18446744073709551616",
                            "1e19", "true"}) {
    auto parsed = quarnel_verifier::verification_key_from_json_str(key_with(count));
    ASSERT_FALSE(parsed) << count;
    EXPECT_EQ(parsed.error().chain(), Chain{"missing nPublic in verification key"}) << count;
  }
  EXPECT_TRUE(quarnel_verifier::verification_key_from_json_str(key_with("2")));
  auto leading_zeros = quarnel_verifier::verification_key_from_json_str(key_with("02"));
  ASSERT_FALSE(leading_zeros);  // not JSON at all
  EXPECT_TRUE(leading_zeros.error().message().starts_with("[json.exception.parse_error.101]"));

  auto largest = quarnel_verifier::verification_key_from_json_str(key_with("18446744073709551615"));
  ASSERT_FALSE(largest);
  EXPECT_EQ(largest.error().chain(), Chain{"IC length mismatch: expected 18446744073709551616 entries, found 3"});
  auto large = quarnel_verifier::verification_key_from_json_str(key_with("18446744073709551614"));
  ASSERT_FALSE(large);
  EXPECT_EQ(large.error().chain(), Chain{"IC length mismatch: expected 18446744073709551615 entries, found 3"});
}

TEST(VerificationKeyFromJson, PointsInOrderWithTheirLabels) {
  const std::string off = "point not on curve or wrong subgroup";
  check_key_cases({
      {"alpha off the curve", [](json& k) { k["vk_alpha_1"] = g1_off_curve; }, {"vk_alpha_1", off},
       VerifierError::InvalidPoint},
      {"alpha missing", [](json& k) { k.erase("vk_alpha_1"); }, {"vk_alpha_1", "G1 point must be an array"}},
      {"alpha short", [](json& k) { k["vk_alpha_1"] = json::array({"1"}); },
       {"vk_alpha_1", "invalid coordinate array: expected at least two coordinates for G1"},
       VerifierError::InvalidCoordinate},
      {"beta off the curve", [](json& k) { k["vk_beta_2"] = g2_off_curve; }, {"vk_beta_2", off},
       VerifierError::InvalidPoint},
      {"beta a G1 point", [](json& k) { k["vk_beta_2"] = g1; }, {"vk_beta_2", "G2 x must be an array"}},
      {"gamma missing", [](json& k) { k.erase("vk_gamma_2"); }, {"vk_gamma_2", "G2 point must be an array"}},
      {"gamma with a bad component", [](json& k) { k["vk_gamma_2"][1][0] = "0x1"; },
       {"vk_gamma_2", "invalid Fq element: 0x1"}},
      {"delta off the curve", [](json& k) { k["vk_delta_2"] = g2_off_curve; }, {"vk_delta_2", off},
       VerifierError::InvalidPoint},
      {"the first failure wins: nPublic before alpha",
       [](json& k) { k.erase("nPublic"); k["vk_alpha_1"] = g1_off_curve; }, {"missing nPublic in verification key"}},
      {"the first failure wins: beta before delta",
       [](json& k) { k["vk_beta_2"] = 1; k["vk_delta_2"] = 1; }, {"vk_beta_2", "G2 point must be an array"}},
      {"the first failure wins: delta before IC", [](json& k) { k["vk_delta_2"] = 1; k.erase("IC"); },
       {"vk_delta_2", "G2 point must be an array"}},
  });
}

TEST(VerificationKeyFromJson, IcArray) {
  const Chain missing{"missing IC array in verification key"};
  check_key_cases({
      {"no IC", [](json& k) { k.erase("IC"); }, missing},
      {"IC not an array", [](json& k) { k["IC"] = json::object(); }, missing},
      {"vk_gamma_abc_1 in its place", [](json& k) { k["vk_gamma_abc_1"] = k["IC"]; k.erase("IC"); }, {}},
      {"IC unusable, vk_gamma_abc_1 usable", [](json& k) { k["vk_gamma_abc_1"] = k["IC"]; k["IC"] = "x"; }, missing},
      {"IC null", [](json& k) { k["IC"] = nullptr; }, missing},
      {"two points for nPublic 2", [](json& k) { k["IC"].erase(0); },
       {"IC length mismatch: expected 3 entries, found 2"}},
      {"four points for nPublic 2", [](json& k) { k["IC"].push_back(g1); },
       {"IC length mismatch: expected 3 entries, found 4"}},
      {"no point for nPublic 0", [](json& k) { k["nPublic"] = 0; k["IC"] = json::array(); },
       {"IC length mismatch: expected 1 entries, found 0"}},
      {"one point for nPublic 0", [](json& k) { k["nPublic"] = 0; k["IC"] = json::array({g1}); }, {}},
      {"length checked before the points", [](json& k) { k["IC"] = json::array({1, 2}); },
       {"IC length mismatch: expected 3 entries, found 2"}},
      {"a bad first entry", [](json& k) { k["IC"][0] = g1_off_curve; },
       {"IC entry", "point not on curve or wrong subgroup"}, VerifierError::InvalidPoint},
      {"a bad last entry, same label", [](json& k) { k["IC"][2] = json::array({"1", 2}); },
       {"IC entry", "G1 y must be string"}},
  });
}

TEST(VerificationKeyFromJson, FallbacksTogether) {
  auto parsed = quarnel_verifier::verification_key_from_json_str(R"({
    "n_public": 1,
    "vk_alpha_1": ["1", "2"],
    "vk_beta_2": )" + g2.dump() + R"(, "vk_gamma_2": )" + g2.dump() + R"(, "vk_delta_2": )" + g2.dump() + R"(,
    "vk_gamma_abc_1": [
      ["1", "2"],
      ["1", "21888242871839275222246405745257275088696311157297823662689037894645226208581"]
    ]
  })");
  ASSERT_TRUE(parsed) << parsed.error().message();
  ASSERT_EQ(parsed->ic.size(), 2u);
  EXPECT_EQ(parsed->ic[1], -quarnel_bn254::g1_generator());
}

TEST(VerificationKeyFromJson, NotAnObject) {
  for (const char* text : {"[]", "2", "\"nPublic\"", "null"}) {
    auto parsed = quarnel_verifier::verification_key_from_json_str(text);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().chain(), Chain{"missing nPublic in verification key"}) << text;
  }
  auto not_json = quarnel_verifier::verification_key_from_json_str("{");
  ASSERT_FALSE(not_json);
  EXPECT_EQ(not_json.error().causes().size(), 0u);
  EXPECT_TRUE(not_json.error().message().starts_with("[json.exception.parse_error.101]"));
}

TEST(LoadVerificationKey, ReadsTheTrimmedFile) {
  quarnel_testing::TempDir dir;
  quarnel_testing::write_file(dir / "vk.json", base_key().dump(1) + std::string("\n\n\0\0", 4));
  auto key = quarnel_verifier::load_verification_key(dir / "vk.json");
  ASSERT_TRUE(key) << key.error().message();
  EXPECT_EQ(key->ic.size(), 3u);
  EXPECT_EQ(key->beta, quarnel_bn254::g2_generator());

  quarnel_testing::write_file(dir / "vk.json", base_key().dump() + std::string("\0\n", 2));
  auto trailing = quarnel_verifier::load_verification_key(dir / "vk.json");
  ASSERT_FALSE(trailing);
  EXPECT_EQ(trailing.error().chain(),
            Chain{"trailing characters at line 1 column " + std::to_string(base_key().dump().size() + 1)});

  for (const std::string& nothing : {std::string(), std::string("\0\0", 2), std::string(" \n\t\0", 4)}) {
    quarnel_testing::write_file(dir / "vk.json", nothing);
    auto empty = quarnel_verifier::load_verification_key(dir / "vk.json");
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().chain(),
              Chain{"[json.exception.parse_error.101] parse error at line 1, column 1: syntax error while parsing "
                    "value - unexpected end of input; expected '[', '{', or a literal"});
  }

  auto missing = quarnel_verifier::load_verification_key(dir / "absent.json");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().chain(), Chain{"No such file or directory (os error 2)"});
}

TEST(ProofFromJson, PointsInOrderWithTheirLabels) {
  const auto proof = [](const json& a, const json& b, const json& c) {
    json value = json::object();
    if (!a.is_null()) value["pi_a"] = a;
    if (!b.is_null()) value["pi_b"] = b;
    if (!c.is_null()) value["pi_c"] = c;
    value["protocol"] = "groth16";
    return value.dump();
  };
  auto parsed = quarnel_verifier::proof_from_json_str(proof(g1, g2, g1));
  ASSERT_TRUE(parsed) << parsed.error().message();
  EXPECT_EQ(parsed->b, quarnel_bn254::g2_generator());

  const struct {
    std::string text;
    Chain chain;
  } cases[] = {
      {"[]", {"pi_a", "G1 point must be an array"}},
      {"\"proof\"", {"pi_a", "G1 point must be an array"}},
      {proof(nullptr, g2, g1), {"pi_a", "G1 point must be an array"}},
      {proof(g1_off_curve, nullptr, nullptr), {"pi_a", "point not on curve or wrong subgroup"}},
      {proof(g1, nullptr, g1), {"pi_b", "G2 point must be an array"}},
      {proof(g1, g2_off_curve, nullptr), {"pi_b", "point not on curve or wrong subgroup"}},
      {proof(g1, g1, g1), {"pi_b", "G2 x must be an array"}},
      {proof(g1, g2, nullptr), {"pi_c", "G1 point must be an array"}},
      {proof(g1, g2, json::array({"1"})),
       {"pi_c", "invalid coordinate array: expected at least two coordinates for G1"}},
      {proof(g1, g2, g1_off_curve), {"pi_c", "point not on curve or wrong subgroup"}},
  };
  for (const auto& c : cases) {
    auto failed = quarnel_verifier::proof_from_json_str(c.text);
    ASSERT_FALSE(failed) << c.text;
    EXPECT_EQ(failed.error().chain(), c.chain) << c.text;
  }
}

TEST(PublicInputsFromJson, ArrayOfDecimalStrings) {
  auto empty = quarnel_verifier::public_inputs_from_json_str("[]");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());

  auto values = quarnel_verifier::public_inputs_from_json_str(R"(["226", "+3", "0_5", "-0"])");
  ASSERT_TRUE(values) << values.error().message();
  EXPECT_EQ(*values, (std::vector<quarnel_bn254::Fr>{quarnel_bn254::Fr::from_u64(226), quarnel_bn254::Fr::from_u64(3),
                                                      quarnel_bn254::Fr::from_u64(5), quarnel_bn254::Fr::zero()}));

  const std::string r = "21888242871839275222246405745257275088548364400416034343698204186575808495617";
  const struct {
    std::string text;
    Chain chain;
  } cases[] = {
      {"{}", {"public inputs must be a JSON array"}},
      {"\"1\"", {"public inputs must be a JSON array"}},
      {"null", {"public inputs must be a JSON array"}},
      {R"(["1", 2])", {"public input must be string"}},
      {R"([1])", {"public input must be string"}},
      {R"(["1", null, "x"])", {"public input must be string"}},
      {R"(["1", "x"])", {"public input #1", "invalid Fr element: x"}},
      {R"(["x", 2])", {"public input #0", "invalid Fr element: x"}},
      {R"(["1", "2", " 3"])", {"public input #2", "invalid Fr element:  3"}},
      {"[\"" + r + "\"]", {"public input #0", "invalid Fr element: " + r}},
      {R"(["0", "-1"])", {"public input #1", "invalid Fr element: -1"}},
  };
  for (const auto& c : cases) {
    auto failed = quarnel_verifier::public_inputs_from_json_str(c.text);
    ASSERT_FALSE(failed) << c.text;
    EXPECT_EQ(failed.error().chain(), c.chain) << c.text;
    EXPECT_FALSE(verifier_error_of(failed.error())) << c.text;
  }
}

}  // namespace
