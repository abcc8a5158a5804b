#include "shared/sha256.hpp"

#include "common/error.hpp"
#include "shared/openssl_handles.hpp"

namespace quarnel_shared {

Sha256Digest sha256(std::initializer_list<std::span<const std::uint8_t>> parts) {
  const openssl::DigestContext context(EVP_MD_CTX_new());
  bool ok = context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) == 1;
  for (auto part : parts) ok = ok && EVP_DigestUpdate(context.get(), part.data(), part.size()) == 1;
  Sha256Digest digest{};
  unsigned int length = 0;
  ok = ok && EVP_DigestFinal_ex(context.get(), digest.data(), &length) == 1 && length == digest.size();
  // Hashing bytes in memory has no failure mode but an out-of-memory library.
  if (!ok) quarnel_common::internal_fault("SHA-256 computation failed");
  return digest;
}

}  // namespace quarnel_shared
