#include "circuit-runner/package/package_circuit.hpp"

namespace quarnel_circuit_runner::package {

quarnel_common::Result<std::filesystem::path> package_circuit(const quarnel_shared::ArtifactsLayout&,
                                                              const std::filesystem::path&, const std::filesystem::path&,
                                                              std::optional<std::string>, bool, bool) {
  return quarnel_common::fail("`package-circuit` is not available yet");
}

}  // namespace quarnel_circuit_runner::package
