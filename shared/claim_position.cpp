#include "shared/claim_position.hpp"

#include <fmt/format.h>

namespace quarnel_shared {

namespace {

bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

std::unexpected<quarnel_common::Error> claim_error(std::string_view pattern, std::string_view problem) {
  return quarnel_common::fail(fmt::format("claim `{}` {}", pattern, problem));
}

}  // namespace

quarnel_common::Result<ClaimPosition> find_claim_position(std::string_view json, std::string_view pattern) {
  const std::size_t start = json.find(pattern);
  if (start == std::string_view::npos) return claim_error(pattern, "not found");

  std::size_t i = start + pattern.size();
  while (i < json.size() && is_json_space(json[i])) ++i;
  if (i == json.size()) return claim_error(pattern, "missing value");

  if (json[i] == '"') {
    const std::size_t closing = json.find('"', i + 1);
    if (closing == std::string_view::npos) return claim_error(pattern, "missing closing quote");
    return ClaimPosition{start, closing, std::string(json.substr(i + 1, closing - i - 1))};
  }

  std::size_t terminator = json.find_first_of(",}", i);
  if (terminator == std::string_view::npos) terminator = json.size();
  if (terminator == i) return claim_error(pattern, "value format is invalid");
  return ClaimPosition{start, terminator - 1, std::string(json.substr(i, terminator - i))};
}

}  // namespace quarnel_shared
