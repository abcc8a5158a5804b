#pragma once

#include <optional>
#include <string_view>

namespace quarnel_common {

// The value of the environment variable `name`, or nothing when it is unset or its
// value is not valid UTF-8 (which then counts as unset).
std::optional<std::string_view> unicode_environment_variable(const char* name);

}  // namespace quarnel_common
