#include "shared/jwt_components.hpp"

#include <fmt/format.h>

namespace quarnel_shared {

quarnel_common::Result<void> JwtComponents::validate_lengths() const {
  struct Rule {
    const char* name;
    const std::vector<std::uint8_t>& field;
    std::size_t expected;
  };
  const Rule rules[] = {
      {"ephemeral_pk", ephemeral_pk, 32}, {"user_rand", user_rand, 8},
      {"expiry_time", expiry_time, 8},    {"address_salt", address_salt, 8},
      {"authority_account", authority_account, 32},
  };
  for (const Rule& rule : rules) {
    if (rule.field.size() != rule.expected) {
      return quarnel_common::fail(
          fmt::format("field `{}` must be {} bytes long, found {}", rule.name, rule.expected, rule.field.size()));
    }
  }
  return {};
}

}  // namespace quarnel_shared
