// Any bytes as a verification_key.json text: the parser must return a key or an
// error, and a key it returns must hold what a caller relies on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "bn254/g2.hpp"
#include "verifier/inputs.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto key = quarnel_verifier::verification_key_from_json_str(text);
  if (!key) {
    if (key.error().message().empty()) std::abort();
    return 0;
  }
  if (key->ic.empty()) std::abort();
  for (const auto& point : key->ic) {
    if (point.infinity || !point.is_on_curve()) std::abort();
  }
  if (key->alpha.infinity || !key->alpha.is_on_curve()) std::abort();
  for (const auto* point : {&key->beta, &key->gamma, &key->delta}) {
    if (point->infinity || !point->is_on_curve() || !quarnel_bn254::is_in_prime_subgroup(*point)) std::abort();
  }
  return 0;
}
