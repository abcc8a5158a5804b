#pragma once

#include <optional>
#include <string_view>

#include "common/error.hpp"

namespace quarnel_common {

// The value of the environment variable `name`, or nothing when it is unset or its
// value is not valid UTF-8 (which then counts as unset).
std::optional<std::string_view> unicode_environment_variable(const char* name);

// The value of the environment variable `name`, a setting of this tool: nothing when it
// is unset, an error naming the variable when its value is not valid UTF-8. Taking
// such a value for unset would put a default in place of what the operator chose.
Result<std::optional<std::string_view>> setting_variable(const char* name);

}  // namespace quarnel_common
