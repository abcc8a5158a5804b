#include "common/environment.hpp"

#include <cstdlib>

#include <string>

#include "common/text_forms.hpp"
#include "common/utf8.hpp"

namespace quarnel_common {

std::optional<std::string_view> unicode_environment_variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || !utf8::is_valid(value)) return std::nullopt;
  return std::string_view(value);
}

Result<std::optional<std::string_view>> setting_variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  if (!utf8::is_valid(value)) return fail(std::string(name) + " must be valid UTF-8, got " + debug_os(value));
  return std::string_view(value);
}

}  // namespace quarnel_common
