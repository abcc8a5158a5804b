#pragma once

#include <cstdint>

#include "common/error.hpp"

namespace quarnel_circuit_runner::runner {

// The heap of every snarkjs run in megabytes: QUARNEL_NODE_HEAP_MB, or 16384 when it
// is unset (or not valid UTF-8, which counts as unset). Node reads the leading digits
// of its limit and quietly ignores the rest, so "8 192" would give snarkjs 8 MB and an
// empty value Node's own default: anything but a positive whole number, digits only,
// is an error naming the value.
quarnel_common::Result<std::uint32_t> node_heap_megabytes();

}  // namespace quarnel_circuit_runner::runner
