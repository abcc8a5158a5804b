// Any bytes as a proof.json text: a proof or an error, and a returned proof holds
// points of G1 and G2.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "bn254/g2.hpp"
#include "verifier/inputs.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto proof = quarnel_verifier::proof_from_json_str(text);
  if (!proof) {
    if (proof.error().message().empty()) std::abort();
    return 0;
  }
  for (const auto* point : {&proof->a, &proof->c}) {
    if (point->infinity || !point->is_on_curve()) std::abort();
  }
  if (proof->b.infinity || !proof->b.is_on_curve() || !quarnel_bn254::is_in_prime_subgroup(proof->b)) std::abort();
  return 0;
}
