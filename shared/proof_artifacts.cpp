#include "shared/proof_artifacts.hpp"

#include <string_view>

#include "shared/address.hpp"
#include "shared/byte_text.hpp"
#include "shared/claim_position.hpp"
#include "shared/rsa_signing.hpp"
#include "shared/sha256.hpp"
#include "shared/token_values.hpp"

namespace quarnel_shared {

using quarnel_common::Result;

namespace {

// The compact form that is signed: no white space, members in insertion order.
Result<std::string> compact_json(const nlohmann::ordered_json& value) {
  try {
    return value.dump();
  } catch (const nlohmann::ordered_json::exception& error) {
    return quarnel_common::fail(error.what());
  }
}

struct TokenClaims {
  ClaimPosition aud;
  ClaimPosition nonce;
  ClaimPosition sub;
};

// The circuit checks the aud, nonce and sub spans; exp only has to be there.
Result<TokenClaims> locate_claims(std::string_view payload_json) {
  ClaimPosition aud = QUARNEL_TRY(find_claim_position(payload_json, "\"aud\":"));
  ClaimPosition nonce = QUARNEL_TRY(find_claim_position(payload_json, "\"nonce\":"));
  QUARNEL_TRY(find_claim_position(payload_json, "\"exp\":"));
  ClaimPosition sub = QUARNEL_TRY(find_claim_position(payload_json, "\"sub\":"));
  return TokenClaims{std::move(aud), std::move(nonce), std::move(sub)};
}

}  // namespace

Result<ProofArtifacts> JwtComponents::generate_proof_artifacts() const {
  QUARNEL_TRY(validate_lengths());

  std::string subject = sub_id ? *sub_id : lower_hex(sha256({text_bytes(email)}));
  // The order ephemeral_pk, expiry_time, user_rand is the circuit's, not the record's.
  const std::string nonce = base64url(sha256({ephemeral_pk, expiry_time, user_rand}));

  nlohmann::ordered_json header = build_header_value();
  nlohmann::ordered_json payload = build_payload_value(subject, nonce);
  const std::string header_json = QUARNEL_TRY(compact_json(header));
  const std::string payload_json = QUARNEL_TRY(compact_json(payload));

  const std::string signing_input = base64url(text_bytes(header_json)) + "." + base64url(text_bytes(payload_json));
  QUARNEL_TRY(check_message_length(signing_input));

  const RsaPrivateComponents key = QUARNEL_TRY(rsa_private_components());
  const std::vector<std::uint8_t> signature = rsa_sign(key.key, text_bytes(signing_input));

  const TokenClaims claims = QUARNEL_TRY(locate_claims(payload_json));
  const Sha256Digest address =
      QUARNEL_TRY(derive_address(authority_account, text_bytes(claims.sub.value), address_salt));

  CircuitInput input = QUARNEL_TRY(
      build_circuit_input(signing_input, key.modulus, signature, claims.aud, claims.nonce, claims.sub, address, *this));

  ProofMetadata metadata{
      .jwt = signing_input + "." + base64url(signature),
      .email = email,
      .nonce = nonce,
      .sub_id = std::move(subject),
      .derived_address_hex = lower_hex(address),
      .header = std::move(header),
      .payload = std::move(payload),
      .ephemeral_pk = ephemeral_pk,
      .user_rand = user_rand,
      .expiry_time = expiry_time,
      .authority_account = authority_account,
      .address_salt = address_salt,
  };
  return ProofArtifacts{std::move(input), std::move(metadata)};
}

void to_json(nlohmann::ordered_json& json, const ProofMetadata& metadata) {
  json = nlohmann::ordered_json::object();
  json["jwt"] = metadata.jwt;
  json["email"] = metadata.email;
  json["nonce"] = metadata.nonce;
  json["sub_id"] = metadata.sub_id;
  json["derived_address_hex"] = metadata.derived_address_hex;
  json["mode"] = metadata.mode;
  json["header"] = metadata.header;
  json["payload"] = metadata.payload;
  json["ephemeral_pk"] = metadata.ephemeral_pk;
  json["user_rand"] = metadata.user_rand;
  json["expiry_time"] = metadata.expiry_time;
  json["authority_account"] = metadata.authority_account;
  json["address_salt"] = metadata.address_salt;
}

}  // namespace quarnel_shared
