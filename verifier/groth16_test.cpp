#include "verifier/groth16.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "bn254/scalar_multiplication.hpp"
#include "testing/program.hpp"
#include "verifier/json_text.hpp"

namespace {

using quarnel_bn254::Fr;
using quarnel_verifier::Groth16Proof;
using quarnel_verifier::VerificationKey;

// Keys and proofs made by snarkjs (testdata/regenerate); three_inputs has the public
// signals out, a, b, c.
std::filesystem::path testdata(const std::string& name) {
  return quarnel_testing::source_dir() / "verifier" / "testdata" / name;
}

VerificationKey key_of(const std::string& circuit) {
  auto key = quarnel_verifier::load_verification_key(testdata(circuit + "/verification_key.json"));
  if (!key) throw std::runtime_error(key.error().message());
  return *key;
}

Groth16Proof proof_of(const std::string& circuit, const std::string& name) {
  auto text = quarnel_verifier::read_json_trimmed(testdata(circuit + "/proof_" + name + ".json"));
  if (!text) throw std::runtime_error(text.error().message());
  auto proof = quarnel_verifier::proof_from_json_str(*text);
  if (!proof) throw std::runtime_error(proof.error().message());
  return *proof;
}

std::vector<Fr> inputs_of(const std::string& circuit, const std::string& name) {
  auto text = quarnel_verifier::read_json_trimmed(testdata(circuit + "/public_" + name + ".json"));
  if (!text) throw std::runtime_error(text.error().message());
  auto inputs = quarnel_verifier::public_inputs_from_json_str(*text);
  if (!inputs) throw std::runtime_error(inputs.error().message());
  return *inputs;
}

bool verdict(const VerificationKey& key, const std::vector<Fr>& inputs, const Groth16Proof& proof) {
  auto valid = quarnel_verifier::verify(key, inputs, proof);
  if (!valid) throw std::runtime_error(valid.error().message());
  return *valid;
}

TEST(Groth16Verify, AcceptsSnarkjsProofs) {
  const VerificationKey key = key_of("three_inputs");
  for (const char* name : {"small", "large"}) {
    EXPECT_TRUE(verdict(key, inputs_of("three_inputs", name), proof_of("three_inputs", name))) << name;
  }
  EXPECT_TRUE(verdict(key_of("no_public"), {}, proof_of("no_public", "only")));
}

TEST(Groth16Verify, AnyChangeMakesItInvalidNotAnError) {
  const VerificationKey key = key_of("three_inputs");
  const Groth16Proof proof = proof_of("three_inputs", "small");
  const std::vector<Fr> inputs = inputs_of("three_inputs", "small");

  for (std::size_t i = 0; i < inputs.size(); ++i) {
    std::vector<Fr> changed = inputs;
    changed[i] += Fr::one();
    EXPECT_FALSE(verdict(key, changed, proof)) << "input " << i;
  }
  std::vector<Fr> swapped = inputs;
  std::swap(swapped[1], swapped[2]);
  EXPECT_FALSE(verdict(key, swapped, proof));

  const Groth16Proof other = proof_of("three_inputs", "large");
  EXPECT_FALSE(verdict(key, inputs, Groth16Proof{other.a, proof.b, proof.c}));
  EXPECT_FALSE(verdict(key, inputs, Groth16Proof{proof.a, other.b, proof.c}));
  EXPECT_FALSE(verdict(key, inputs, Groth16Proof{proof.a, proof.b, other.c}));
  EXPECT_FALSE(verdict(key, inputs, Groth16Proof{-proof.a, proof.b, proof.c}));
  EXPECT_FALSE(verdict(key, inputs, Groth16Proof{proof.a, -proof.b, proof.c}));
  EXPECT_FALSE(verdict(key, inputs, Groth16Proof{proof.a, proof.b, -proof.c}));
  // Negating both A and B leaves e(A, B) unchanged: the same proof in another form.
  EXPECT_TRUE(verdict(key, inputs, Groth16Proof{-proof.a, -proof.b, proof.c}));

  VerificationKey other_alpha = key;
  other_alpha.alpha = quarnel_bn254::g1_generator();
  EXPECT_FALSE(verdict(other_alpha, inputs, proof));
  VerificationKey other_ic = key;
  std::swap(other_ic.ic[1], other_ic.ic[2]);
  EXPECT_FALSE(verdict(other_ic, inputs, proof));
}

TEST(Groth16Verify, InputCountMustFitTheKey) {
  const VerificationKey key = key_of("three_inputs");
  const Groth16Proof proof = proof_of("three_inputs", "small");
  std::vector<Fr> inputs = inputs_of("three_inputs", "small");
  for (std::vector<Fr> wrong : {std::vector<Fr>(inputs.begin(), inputs.end() - 1), std::vector<Fr>{},
                                std::vector<Fr>(inputs.size() + 1, Fr::zero())}) {
    auto result = quarnel_verifier::verify(key, wrong, proof);
    ASSERT_FALSE(result) << wrong.size();
    EXPECT_EQ(result.error().chain(), std::vector<std::string>{"verification failed: malformed verifying key"});
  }
  auto extra =
      quarnel_verifier::verify(key_of("no_public"), std::vector<Fr>{Fr::zero()}, proof_of("no_public", "only"));
  ASSERT_FALSE(extra);
  EXPECT_EQ(extra.error().message(), "verification failed: malformed verifying key");
}

// Folding the inputs into the first IC point gives a key with nPublic 0 that the same
// proof satisfies with no inputs at all.
TEST(Groth16Verify, KeyWithoutInputsTakesExactlyNone) {
  VerificationKey key = key_of("three_inputs");
  const Groth16Proof proof = proof_of("three_inputs", "small");
  const std::vector<Fr> inputs = inputs_of("three_inputs", "small");
  const auto folded = (quarnel_bn254::multi_scalar_sum(std::span(key.ic).subspan(1), inputs) + key.ic[0]).to_affine();
  key.ic = {folded};
  EXPECT_TRUE(verdict(key, {}, proof));
}

// The combination of the inputs can be the point at infinity; the check must still
// hold: with ic[1] = -ic[0] and the input 1, L = ic[0] - ic[0].
TEST(Groth16Verify, InputCombinationAtInfinity) {
  VerificationKey key = key_of("no_public");
  const Groth16Proof proof = proof_of("no_public", "only");
  VerificationKey widened = key;
  widened.ic = {key.ic[0], -key.ic[0]};
  // L = ic[0] + 1 * (-ic[0]) is the identity, unlike the genuine L = ic[0].
  EXPECT_FALSE(verdict(widened, {Fr::one()}, proof));
  // With the input 0, L = ic[0], as in the genuine key.
  EXPECT_TRUE(verdict(widened, {Fr::zero()}, proof));
}

}  // namespace
