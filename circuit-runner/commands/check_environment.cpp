#include "circuit-runner/commands/check_environment.hpp"

#include <array>
#include <string_view>
#include <utility>

#include "circuit-runner/runner/command_spec.hpp"
#include "common/ending_signals.hpp"
#include "common/log.hpp"
#include "common/paths.hpp"
#include "common/text_forms.hpp"

namespace quarnel_circuit_runner::commands {

namespace {

using quarnel_common::Result;
using runner::ensure_binary;

constexpr std::array<std::string_view, 5> required_programs{"circom", "node", "snarkjs", "make", "g++"};

struct OptionalProgram {
  std::string_view name;
  std::string_view missing_warning;
};

// Proving and external verification can be done without them (the in-process
// verifier), so their absence is only worth a warning.
constexpr std::array<OptionalProgram, 2> optional_programs{{
    {"rapidsnark", "rapidsnark not found; install it inside Docker or on the host"},
    {"rapidsnark-verify", "rapidsnark-verify not found; build it for your platform"},
}};

}  // namespace

Result<void> check_environment(const quarnel_shared::CircuitWorkspace& workspace, bool /*execute*/) {
  for (std::string_view program : required_programs) QUARNEL_TRY(ensure_binary(std::string(program)));
  for (const auto& program : optional_programs) {
    Result<std::string> located = ensure_binary(std::string(program.name));
    // A lookup cut off by a signal says nothing of the program, and the run is ending.
    if (!located && quarnel_common::ending_signals::is_interruption(located.error())) {
      return std::unexpected(std::move(located).error());
    }
    if (!located) quarnel_common::log::warn(program.missing_warning);
  }
  return quarnel_common::require_file(workspace.templates / "main.circom");
}

}  // namespace quarnel_circuit_runner::commands
