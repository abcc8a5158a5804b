#include "common/environment.hpp"

#include <cstdlib>

#include "common/utf8.hpp"

namespace quarnel_common {

std::optional<std::string_view> unicode_environment_variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || !utf8::is_valid(value)) return std::nullopt;
  return std::string_view(value);
}

}  // namespace quarnel_common
