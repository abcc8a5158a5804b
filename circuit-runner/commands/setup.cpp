#include "circuit-runner/commands/setup.hpp"

namespace quarnel_circuit_runner::commands {

quarnel_common::Result<std::pair<std::filesystem::path, std::filesystem::path>> setup(
    const quarnel_shared::CircuitWorkspace&, const quarnel_shared::ArtifactsLayout&,
    const std::optional<std::filesystem::path>&, const std::optional<std::string>&, bool, bool) {
  return quarnel_common::fail("`setup` is not available yet");
}

quarnel_common::Result<std::pair<std::filesystem::path, std::filesystem::path>> generate_keys(
    const quarnel_shared::ArtifactsLayout&, const std::optional<std::filesystem::path>&,
    const std::optional<std::string>&, bool) {
  return quarnel_common::fail("`generate-key` is not available yet");
}

}  // namespace quarnel_circuit_runner::commands
