#include "verifier/verifier_error.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "verifier/inputs.hpp"

namespace {

using quarnel_verifier::proof_from_json_str;
using quarnel_verifier::verifier_error_debug_form;

// The debug form travels with the error value under any contexts put on top of it.
TEST(VerifierErrorDebugForm, VariantNameWithTheTextAsATuple) {
  struct Case {
    const char* proof;
    std::optional<std::string> debug_form;
  };
  const Case cases[] = {
      {R"({"pi_a": ["1"]})", R"(InvalidCoordinate("expected at least two coordinates for G1"))"},
      {R"({"pi_a": ["1", "2"], "pi_b": [["1", "2"]]})",
       R"(InvalidCoordinate("expected at least two coordinate pairs for G2"))"},
      {R"({"pi_a": ["1", "2"], "pi_b": [["1"], ["1", "2"]]})",
       R"(InvalidCoordinate("G2 coordinates must have two Fq components"))"},
      {R"({"pi_a": ["1", "3"]})", "InvalidPoint"},
      {R"({"pi_a": [1, "2"]})", std::nullopt},
      {"[", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto parsed = proof_from_json_str(c.proof);
    ASSERT_FALSE(parsed) << c.proof;
    EXPECT_EQ(verifier_error_debug_form(parsed.error()), c.debug_form) << c.proof;
  }
}

}  // namespace
