#include "circuit-runner/commands/compile.hpp"

namespace quarnel_circuit_runner::commands {

quarnel_common::Result<std::filesystem::path> compile_main(const quarnel_shared::CircuitWorkspace&, std::filesystem::path, bool) {
  return quarnel_common::fail("`compile` is not available yet");
}

}  // namespace quarnel_circuit_runner::commands
