#include "shared/proof_artifacts.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "shared/byte_text.hpp"
#include "testing/openssl_tool.hpp"

namespace quarnel_shared {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Texts = std::vector<std::string>;

constexpr std::string_view sample_subject = "4121078757197182793134541210787571971827931345412107875719718279";

std::string text_of(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

std::vector<std::string> split_token(const std::string& jwt) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (std::size_t dot; (dot = jwt.find('.', from)) != std::string::npos; from = dot + 1) {
    parts.push_back(jwt.substr(from, dot - from));
  }
  parts.push_back(jwt.substr(from));
  return parts;
}

// The integer that 121-bit limbs (least significant first) stand for.
mpz_class from_limbs(const Texts& limbs) {
  mpz_class value;
  for (std::size_t i = limbs.size(); i-- > 0;) value = (value << 121) + mpz_class(limbs[i]);
  return value;
}

mpz_class from_big_endian(const Bytes& bytes) {
  mpz_class value;
  for (std::uint8_t byte : bytes) value = (value << 8) + byte;
  return value;
}

// The address from its definition, hashed by the openssl tool.
std::string expected_address(const JwtComponents& components, const std::string& sub) {
  Bytes padded_sub(sub.begin(), sub.end());
  padded_sub.resize(256, 0);
  return quarnel_testing::openssl_sha256_hex(concat({components.authority_account, padded_sub, components.address_salt}));
}

ProofArtifacts generate(const JwtComponents& components) {
  auto artifacts = components.generate_proof_artifacts();
  EXPECT_TRUE(artifacts) << artifacts.error().message();
  return artifacts ? std::move(*artifacts) : ProofArtifacts{};
}

JwtComponents sample_components() {
  JwtComponents components;
  components.sub_id = std::string(sample_subject);
  return components;
}

TEST(GenerateProofArtifacts, SampleTokenFigures) {
  const ProofArtifacts artifacts = generate(sample_components());
  const ProofMetadata& metadata = artifacts.metadata;
  const std::vector<std::string> parts = split_token(metadata.jwt);
  ASSERT_EQ(parts.size(), 3u);
  const std::string header_json = text_of(quarnel_testing::openssl_base64url_decode(parts[0]));
  const std::string payload_json = text_of(quarnel_testing::openssl_base64url_decode(parts[1]));
  const std::string signing_input = parts[0] + "." + parts[1];

  EXPECT_EQ(header_json, R"({"alg":"RS256","kid":"0922561ab9075df4c4d4eece5f12ee29b81dba2f","typ":"JWT"})");
  EXPECT_EQ(header_json.size(), 76u);
  EXPECT_EQ(payload_json.size(), 463u);
  EXPECT_EQ(signing_input.size(), 721u);
  EXPECT_EQ(signing_input.find('.'), 102u);
  EXPECT_EQ(payload_json, metadata.payload.dump());

  const CircuitInput& input = artifacts.input;
  EXPECT_EQ((Texts{input.aud_l, input.aud_r, input.sub_l, input.sub_r, input.nonce_l, input.nonce_r}),
            (Texts{"155", "234", "236", "307", "309", "361"}));
  EXPECT_EQ(payload_json.substr(155, 6), "\"aud\":");
  EXPECT_EQ(payload_json.substr(236, 72), "\"sub\":\"" + std::string(sample_subject) + "\"");
  EXPECT_EQ(payload_json.substr(309, 53), "\"nonce\":\"" + metadata.nonce + "\"");

  ASSERT_EQ(input.message.size(), 1524u);
  EXPECT_EQ((Texts{input.message[0], input.message[1], input.message[2]}), (Texts{"101", "121", "74"}));
  for (std::size_t i = 0; i < 721; ++i) ASSERT_EQ(input.message[i], std::to_string(std::uint8_t(signing_input[i])));
  EXPECT_TRUE(std::all_of(input.message.begin() + 721, input.message.end(), [](auto& t) { return t == "0"; }));
  EXPECT_EQ(input.message_length, "721");
  EXPECT_EQ(input.period, "102");
  EXPECT_EQ(input.modulus.size(), 17u);
  EXPECT_EQ(input.expiry_time, Texts{"1756186040"});
  EXPECT_EQ(input.packed_aud_value.size(), 6u);
  EXPECT_EQ(input.packed_address.size(), 1u);
}

// The signature is checked by openssl against the modulus that input.json carries.
TEST(GenerateProofArtifacts, SignatureVerifiesUnderTheCircuitModulus) {
  const ProofArtifacts artifacts = generate(sample_components());
  const std::vector<std::string> parts = split_token(artifacts.metadata.jwt);
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[2].size(), 342u);
  const Bytes signature = quarnel_testing::openssl_base64url_decode(parts[2]);
  ASSERT_EQ(signature.size(), 256u);
  const std::string signing_input = parts[0] + "." + parts[1];
  const mpz_class modulus = from_limbs(artifacts.input.modulus);
  EXPECT_TRUE(quarnel_testing::openssl_verifies_rs256(modulus, text_bytes(signing_input), signature));
  EXPECT_EQ(from_limbs(artifacts.input.signature), from_big_endian(signature));
  EXPECT_EQ(signature, quarnel_testing::openssl_sign_rs256(quarnel_testing::rsa_test_key_pem(), text_bytes(signing_input)));
}

TEST(GenerateProofArtifacts, NonceAndAddressFromTheirDefinitions) {
  const JwtComponents components = sample_components();
  const ProofMetadata metadata = generate(components).metadata;
  // ephemeral_pk, expiry_time, user_rand: not the order of the record's fields.
  const Bytes nonce_input = concat({components.ephemeral_pk, components.expiry_time, components.user_rand});
  EXPECT_EQ(metadata.nonce.size(), 43u);
  EXPECT_EQ(lower_hex(quarnel_testing::openssl_base64url_decode(metadata.nonce)), quarnel_testing::openssl_sha256_hex(nonce_input));
  EXPECT_EQ(metadata.derived_address_hex, expected_address(components, std::string(sample_subject)));
}

std::vector<std::string> keys_of(const nlohmann::ordered_json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

TEST(GenerateProofArtifacts, MetadataRecord) {
  const JwtComponents components = sample_components();
  const ProofArtifacts artifacts = generate(components);
  const ProofMetadata& metadata = artifacts.metadata;
  EXPECT_EQ(std::count(metadata.jwt.begin(), metadata.jwt.end(), '.'), 2);
  EXPECT_EQ(metadata.email, components.email);
  EXPECT_EQ(metadata.sub_id, sample_subject);
  EXPECT_EQ(metadata.derived_address_hex.size(), 64u);

  const nlohmann::ordered_json json = metadata;
  EXPECT_EQ(keys_of(json), (Texts{"jwt", "email", "nonce", "sub_id", "derived_address_hex", "mode", "header",
                                  "payload", "ephemeral_pk", "user_rand", "expiry_time", "authority_account",
                                  "address_salt"}));
  EXPECT_EQ(json["mode"], "component_based");
  EXPECT_EQ(keys_of(json["header"]), (Texts{"alg", "kid", "typ"}));
  EXPECT_EQ(keys_of(json["payload"]), (Texts{"iss", "azp", "aud", "sub", "nonce", "nbf", "iat", "exp", "jti"}));
  EXPECT_TRUE(json["payload"]["exp"].is_number_unsigned());
  EXPECT_EQ(json["expiry_time"].dump(), "[184,69,173,104,0,0,0,0]");
  EXPECT_EQ(json["ephemeral_pk"], nlohmann::ordered_json(Bytes(32, 1)));
  EXPECT_EQ(json["address_salt"].size(), 8u);
  EXPECT_EQ(json["authority_account"].size(), 32u);
  EXPECT_EQ(json["user_rand"].dump(), "[65,157,43,0,0,0,0,0]");

  const nlohmann::ordered_json input = artifacts.input;
  EXPECT_EQ(keys_of(input), (Texts{"message", "message_length", "modulus", "signature", "period", "nonce_l",
                                   "nonce_r", "expiry_time", "packed_ephemeral_pk", "user_rand", "aud_l", "aud_r",
                                   "packed_aud_value", "sub_l", "sub_r", "packed_authority_account", "salt",
                                   "packed_address"}));
  for (const auto& [key, value] : input.items()) {
    if (value.is_array()) {
      for (const auto& element : value) EXPECT_TRUE(element.is_string()) << key;
    } else {
      EXPECT_TRUE(value.is_string()) << key;
    }
  }
}

TEST(GenerateProofArtifacts, SameComponentsSameArtifacts) {
  const ProofArtifacts first = generate(sample_components());
  const ProofArtifacts second = generate(sample_components());
  EXPECT_EQ(nlohmann::ordered_json(first.input), nlohmann::ordered_json(second.input));
  EXPECT_EQ(nlohmann::ordered_json(first.metadata), nlohmann::ordered_json(second.metadata));
}

TEST(GenerateProofArtifacts, SubjectIdentifierDefaultsToTheEmailDigest) {
  const JwtComponents components;
  const ProofArtifacts artifacts = generate(components);
  const std::string digest = quarnel_testing::openssl_sha256_hex(text_bytes(components.email));
  EXPECT_EQ(artifacts.metadata.sub_id, digest);
  EXPECT_EQ(artifacts.metadata.payload["sub"], digest);
  EXPECT_EQ(artifacts.input.message_length, "721");
  EXPECT_EQ(artifacts.metadata.derived_address_hex, expected_address(components, digest));
}

TEST(GenerateProofArtifacts, EmptySubjectIdentifier) {
  JwtComponents components;
  components.sub_id = "";
  const ProofArtifacts artifacts = generate(components);
  EXPECT_EQ(artifacts.metadata.sub_id, "");
  EXPECT_EQ(artifacts.metadata.payload["sub"], "");
  EXPECT_EQ(artifacts.input.sub_r, std::to_string(std::stoul(artifacts.input.sub_l) + 7));
  EXPECT_EQ(artifacts.metadata.derived_address_hex, expected_address(components, ""));
}

// The claim search does not unescape: the address comes from the escaped text up to
// the first double quote, while the metadata keeps the identifier as given.
TEST(GenerateProofArtifacts, SubjectIdentifierThatJsonEscapes) {
  JwtComponents components;
  components.sub_id = "ab\"c\\d\n";
  const ProofArtifacts artifacts = generate(components);
  EXPECT_EQ(artifacts.metadata.sub_id, "ab\"c\\d\n");
  EXPECT_EQ(artifacts.metadata.derived_address_hex, expected_address(components, "ab\\"));
  const std::string payload_json = artifacts.metadata.payload.dump();
  EXPECT_NE(payload_json.find(R"("sub":"ab\"c\\d\n")"), std::string::npos) << payload_json;
  EXPECT_EQ(artifacts.input.sub_r, std::to_string(payload_json.find(R"(\"c)") + 1));
}

TEST(GenerateProofArtifacts, Failures) {
  const std::pair<std::size_t, std::string> subject_cases[] = {
      {256, ""},
      {257, "sub claim exceeds maximum length of 256 bytes, found 257"},
      {300, "sub claim exceeds maximum length of 256 bytes, found 300"},
      {666, "sub claim exceeds maximum length of 256 bytes, found 666"},
      {667, "generated JWT header + payload exceeds 1524 bytes"},
      {700, "generated JWT header + payload exceeds 1524 bytes"},
  };
  for (const auto& [length, message] : subject_cases) {
    JwtComponents components;
    components.sub_id = std::string(length, 's');
    auto artifacts = components.generate_proof_artifacts();
    if (message.empty()) {
      EXPECT_TRUE(artifacts) << length;
    } else {
      ASSERT_FALSE(artifacts) << length;
      EXPECT_EQ(artifacts.error().chain(), Texts{message});
    }
  }

  JwtComponents components;
  components.sub_id = std::string(700, 's');
  components.user_rand.pop_back();
  auto artifacts = components.generate_proof_artifacts();
  ASSERT_FALSE(artifacts);
  EXPECT_EQ(artifacts.error().chain(), Texts{"field `user_rand` must be 8 bytes long, found 7"});
}

}  // namespace
}  // namespace quarnel_shared
