#pragma once

#include <span>
#include <string_view>

// The command line as data: every option with its value name, help text, default and
// possible values. The parser is built from it and the help is printed from it, so the
// two cannot drift apart.
namespace quarnel_circuit_runner {

inline constexpr std::string_view program_name = "quarnel-circuit-runner";
inline constexpr std::string_view program_version = "2.0.0";
inline constexpr std::string_view program_about = "CLI helper for Circom compilation and rapidsnark calls";

// How an option's value is read.
enum class ValueKind {
  flag,    // no value; true when given
  path,    // an operating-system path taken unchanged, never empty
  text,    // valid UTF-8, possibly empty
  choice,  // valid UTF-8 naming exactly one of the possible values
};

// One value of an enumerated option, as listed in help and errors.
struct PossibleValue {
  std::string_view name;
  std::string_view help;  // empty: none
};

struct OptionSpec {
  std::string_view name;  // the long form, "--workspace"
  ValueKind kind;
  std::string_view value_name;     // "PATH"; empty for a flag
  std::string_view help;           // empty: listed without a description
  std::string_view default_value;  // empty: no default
  std::span<const PossibleValue> possible_values = {};
};

struct SubcommandSpec {
  std::string_view name;
  std::string_view about;
  std::span<const OptionSpec> options;
};

// The four options that stand before the subcommand.
std::span<const OptionSpec> top_level_options();

// The nine subcommands in the order of `CommandKind`; the built-in `help` is not among them.
std::span<const SubcommandSpec> subcommand_specs();

inline constexpr std::string_view help_subcommand_name = "help";
inline constexpr std::string_view help_subcommand_about = "Print this message or the help of the given subcommand(s)";

const SubcommandSpec* find_subcommand(std::string_view name);
const OptionSpec* find_option(std::span<const OptionSpec> options, std::string_view name);

}  // namespace quarnel_circuit_runner
