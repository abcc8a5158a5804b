#include "circuit-runner/commands/prove.hpp"

namespace quarnel_circuit_runner::commands {

quarnel_common::Result<std::pair<std::filesystem::path, std::filesystem::path>> prove(
    const quarnel_shared::CircuitWorkspace&, const quarnel_shared::ArtifactsLayout&,
    const std::optional<std::filesystem::path>&, const std::filesystem::path&, const std::filesystem::path&, bool) {
  return quarnel_common::fail("`prove` is not available yet");
}

}  // namespace quarnel_circuit_runner::commands
