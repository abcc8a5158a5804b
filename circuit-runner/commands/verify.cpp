#include "circuit-runner/commands/verify.hpp"

namespace quarnel_circuit_runner::commands {

quarnel_common::Result<void> verify(const quarnel_shared::ArtifactsLayout&, const std::optional<std::filesystem::path>&,
                                    const std::filesystem::path&, const std::filesystem::path&, VerifyBackend, bool) {
  return quarnel_common::fail("`verify` is not available yet");
}

}  // namespace quarnel_circuit_runner::commands
