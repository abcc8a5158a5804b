#include "circuit-runner/commands/check_environment.hpp"

namespace quarnel_circuit_runner::commands {

quarnel_common::Result<void> check_environment(const quarnel_shared::CircuitWorkspace&, bool) {
  return quarnel_common::fail("`check` is not available yet");
}

}  // namespace quarnel_circuit_runner::commands
