#pragma once

// The value enumerations of the command line; the first value of each is the default.
namespace quarnel_circuit_runner {

enum class InputBackend { Rust, Python };
enum class VerifyBackend { Rapidsnark, Arkworks };

namespace commands {
enum class WitnessBackend { Cpp, Node };
}  // namespace commands

}  // namespace quarnel_circuit_runner
