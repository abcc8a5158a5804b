#include "circuit-runner/commands/sample_input.hpp"

namespace quarnel_circuit_runner::commands {

quarnel_common::Result<std::pair<std::filesystem::path, std::filesystem::path>> generate_sample_input_rust(
    const quarnel_shared::CircuitWorkspace&, bool) {
  return quarnel_common::fail("`sample-input` is not available yet");
}

quarnel_common::Result<std::pair<std::filesystem::path, std::filesystem::path>> generate_sample_input_python(
    const quarnel_shared::CircuitWorkspace&, bool) {
  return quarnel_common::fail("`sample-input` is not available yet");
}

}  // namespace quarnel_circuit_runner::commands
