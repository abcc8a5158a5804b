#include "circuit-runner/commands/witness.hpp"

namespace quarnel_circuit_runner::commands {

quarnel_common::Result<std::filesystem::path> generate_witness(const quarnel_shared::CircuitWorkspace&,
                                                               const quarnel_shared::ArtifactsLayout&,
                                                               const std::filesystem::path&, const std::filesystem::path&,
                                                               WitnessBackend, bool) {
  return quarnel_common::fail("`witness` is not available yet");
}

}  // namespace quarnel_circuit_runner::commands
