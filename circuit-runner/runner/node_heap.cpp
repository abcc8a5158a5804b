#include "circuit-runner/runner/node_heap.hpp"

#include <limits>
#include <string>
#include <string_view>

#include "common/environment.hpp"
#include "common/text_forms.hpp"

namespace quarnel_circuit_runner::runner {

namespace {

constexpr std::uint32_t default_node_heap_mb = 16384;

}  // namespace

quarnel_common::Result<std::uint32_t> node_heap_megabytes() {
  const auto value = QUARNEL_TRY(quarnel_common::setting_variable("QUARNEL_NODE_HEAP_MB"));
  if (!value) return default_node_heap_mb;
  const std::string shown = quarnel_common::debug_text(*value);
  auto not_positive_whole = [&shown] {
    return quarnel_common::fail("QUARNEL_NODE_HEAP_MB must be a positive whole number of megabytes, got " + shown);
  };
  if (value->empty() || value->find_first_not_of("0123456789") != std::string_view::npos) return not_positive_whole();
  std::uint64_t megabytes = 0;
  for (const char digit : *value) {
    megabytes = megabytes * 10 + static_cast<unsigned>(digit - '0');
    if (megabytes > std::numeric_limits<std::uint32_t>::max()) {
      return quarnel_common::fail("QUARNEL_NODE_HEAP_MB must be at most 4294967295 megabytes, got " + shown);
    }
  }
  if (megabytes == 0) return not_positive_whole();
  return static_cast<std::uint32_t>(megabytes);
}

}  // namespace quarnel_circuit_runner::runner
