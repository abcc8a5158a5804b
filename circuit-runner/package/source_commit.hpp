#pragma once

#include <string>

#include "common/error.hpp"

namespace quarnel_circuit_runner::package {

// The commit the current directory's working tree is at (`git rev-parse HEAD`). A tree
// with uncommitted changes fails unless `allow_dirty`, which logs a warning instead:
// the commit alone would not describe what was packaged.
quarnel_common::Result<std::string> resolve_source_commit(bool allow_dirty);

}  // namespace quarnel_circuit_runner::package
