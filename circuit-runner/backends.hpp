#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

// The value enumerations of the command line, each beside the table of its values.
// A row pairs an enumerator with the name typed for it and that name's help text;
// the rows stand in the order of the enumerators, and the first is the default.
namespace quarnel_circuit_runner {

template <class Enum>
struct EnumValue {
  Enum value;
  std::string_view name;
  std::string_view help = {};  // empty: none
};

// Row i holds enumerator i and the last row holds `last`: every enumerator up to
// `last` has its row, in order.
template <class Enum, std::size_t count>
constexpr bool lists_enumerators_up_to(const EnumValue<Enum> (&rows)[count], Enum last) {
  for (std::size_t i = 0; i < count; ++i) {
    if (std::to_underlying(rows[i].value) != static_cast<std::underlying_type_t<Enum>>(i)) return false;
  }
  return rows[count - 1].value == last;
}

enum class InputBackend { Rust, Python };

inline constexpr EnumValue<InputBackend> input_backend_values[] = {
    {InputBackend::Rust, "rust"},
    {InputBackend::Python, "python"},
};
static_assert(lists_enumerators_up_to(input_backend_values, InputBackend::Python));

enum class VerifyBackend { Rapidsnark, Arkworks };

inline constexpr EnumValue<VerifyBackend> verify_backend_values[] = {
    {VerifyBackend::Rapidsnark, "rapidsnark"},
    {VerifyBackend::Arkworks, "arkworks"},
};
static_assert(lists_enumerators_up_to(verify_backend_values, VerifyBackend::Arkworks));

namespace commands {

enum class WitnessBackend { Cpp, Node };

inline constexpr EnumValue<WitnessBackend> witness_backend_values[] = {
    {WitnessBackend::Cpp, "cpp", "Use the compiled C++ binary (faster, requires `make` during compile)"},
    {WitnessBackend::Node, "node", "Use Node.js with the WASM module"},
};
static_assert(lists_enumerators_up_to(witness_backend_values, WitnessBackend::Node));

}  // namespace commands

}  // namespace quarnel_circuit_runner
