#include "circuit-runner/cli.hpp"

#include <algorithm>
#include <cctype>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "circuit-runner/command_table.hpp"
#include "circuit-runner/help.hpp"
#include "circuit-runner/styled_text.hpp"
#include "common/error.hpp"
#include "common/text_forms.hpp"
#include "common/utf8.hpp"

// The arguments are read in one pass from left to right, the command table saying
// what each one can be at the level where it stands: the program's options, then one
// subcommand's. The first request for help or the version, or the first fault, that
// the pass meets is the answer, whatever follows it: a command line reads the way it
// was typed, and a fault is never hidden by a later `--help`. A fault is an argument
// that is wrong where it stands, an option at its second use, a value that does not
// fit its option, or a topic of `help` that names no subcommand. When the pass gets to
// the end undecided, a missing subcommand is the fault; otherwise the answer is that
// of `help`, or the parsed command line.
namespace quarnel_circuit_runner {

namespace {

namespace fs = std::filesystem;

// What one level of the command line received.
struct Level {
  std::string_view subcommand;  // empty: the program's own level
  std::span<const OptionSpec> options;
  std::vector<std::optional<std::string>> values;  // per option in table order, checked ("" for a flag)
};

Level level_of(std::string_view subcommand, std::span<const OptionSpec> options) {
  return Level{subcommand, options, std::vector<std::optional<std::string>>(options.size())};
}

// What the pass read, up to the argument that decided the answer if one did.
struct Reading {
  Level program = level_of("", top_level_options());
  std::optional<Level> command;      // the subcommand's level, `help` included
  std::optional<std::string> topic;  // the one argument of `help`, a subcommand's name
  std::optional<ParserExit> decided;
};

ParserExit usage_fault(std::string_view message, std::string_view subcommand) {
  return ParserExit{usage_error(message, subcommand), ParserExit::Stream::err, 2};
}

ParserExit shown(std::string text) { return ParserExit{std::move(text), ParserExit::Stream::out, 0}; }

std::string version_line() { return fmt::format("{} {}\n", program_name, program_version); }

// The help asked for at `level`, which is not `help`'s (see read_argument). Only a
// subcommand's help has a summary apart from its full help.
std::string help_of(const Level& level, HelpDepth depth) {
  if (level.subcommand.empty()) return program_help();
  return subcommand_help(*find_subcommand(level.subcommand), depth);
}

// A name or value quoted in a message, in the style of its role there.
std::string quoted(std::string_view text, TextStyle style) { return fmt::format("'{}'", styled(style, text)); }

// An offending argument or value as typed.
std::string quoted_offender(std::string_view argument) {
  return quoted(quarnel_common::display_form(argument), TextStyle::invalid);
}

std::string option_label(const OptionSpec& option) {
  if (option.kind == ValueKind::flag) return std::string(option.name);
  return fmt::format("{} <{}>", option.name, option.value_name);
}

std::string value_required(const OptionSpec& option) {
  return fmt::format("a value is required for {} but none was supplied",
                     quoted(option_label(option), TextStyle::invalid));
}

std::string unexpected_value(std::string_view value, std::string_view flag) {
  return fmt::format("unexpected value {} for {} found; no more were expected", quoted_offender(value),
                     quoted(flag, TextStyle::literal));
}

std::string unexpected_argument(std::string_view argument) {
  return fmt::format("unexpected argument {} found", quoted_offender(argument));
}

std::string unrecognized_subcommand(std::string_view name) {
  return fmt::format("unrecognized subcommand {}", quoted_offender(name));
}

bool looks_like_option(std::string_view argument) { return argument.size() > 1 && argument.front() == '-'; }

// "--help", or short letters led by 'h', which would decide on help.
bool asks_for_help(std::string_view argument) { return argument == "--help" || argument.starts_with("-h"); }

// Option names never start with '-', '!', a blank or a line break, nor a short one
// with a digit: "-", "-1" and "---" name no option, and `help` takes them as its topic.
bool can_name_an_option(std::string_view argument) {
  auto can_start_a_name = [](char c) { return c != '-' && c != '!' && c != ' ' && c != '\n'; };
  if (argument.starts_with("--")) return argument.size() > 2 && can_start_a_name(argument[2]);
  return argument.size() > 1 && can_start_a_name(argument[1]) &&
         std::isdigit(static_cast<unsigned char>(argument[1])) == 0;
}

// What is wrong with the value given to `option`, if anything.
std::optional<std::string> value_fault(const OptionSpec& option, const std::string& value) {
  if (option.kind == ValueKind::flag) return std::nullopt;
  if (option.kind == ValueKind::path) {
    if (!value.empty()) return std::nullopt;
    return value_required(option);
  }
  if (!quarnel_common::utf8::is_valid(value)) {
    return fmt::format("invalid value {} for {}: not valid UTF-8", quoted_offender(value),
                       quoted(option_label(option), TextStyle::literal));
  }
  if (option.kind == ValueKind::text) return std::nullopt;

  std::vector<std::string> names;
  std::string similar;
  auto same_letter = [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  };
  for (const PossibleValue& possible : option.possible_values) {
    if (possible.name == value) return std::nullopt;
    names.push_back(styled(TextStyle::valid, possible.name));
    if (std::ranges::equal(possible.name, value, same_letter)) {
      similar = fmt::format("\n\n  {} a similar value exists: '{}'", styled(TextStyle::valid, "tip:"),
                            styled(TextStyle::valid, possible.name));
    }
  }
  return fmt::format("invalid value {} for {}\n  [possible values: {}]{}", quoted_offender(value),
                     quoted(option_label(option), TextStyle::literal), fmt::join(names, ", "), similar);
}

std::string used_twice(const OptionSpec& option) {
  return fmt::format("the argument {} cannot be used multiple times", quoted(option_label(option), TextStyle::invalid));
}

class ArgumentPass {
 public:
  explicit ArgumentPass(std::span<const std::string> args) : args_(args) {}

  Reading read() && {
    while (next_ < args_.size() && !reading_.decided) read_argument(args_[next_++]);
    return std::move(reading_);
  }

 private:
  bool before_subcommand() const { return !reading_.command; }
  bool in_help() const { return reading_.command && reading_.command->subcommand == help_subcommand_name; }
  bool awaiting_topic() const { return in_help() && !reading_.topic; }
  Level& level() { return reading_.command ? *reading_.command : reading_.program; }

  void decide(ParserExit answer) { reading_.decided = std::move(answer); }
  void stop(std::string_view message) { decide(usage_fault(message, level().subcommand)); }

  // `help` is itself the way to ask for help and has no options to end, so after it
  // "-h", "--help" and "--" are topics, which name no subcommand.
  void read_argument(const std::string& argument) {
    if (in_help() && (argument == "--" || asks_for_help(argument))) return stop(unrecognized_subcommand(argument));
    if (!before_subcommand() && (argument == "--" || argument == "++")) return read_marker(argument);
    if (!argument.starts_with('-')) return read_word(argument);
    // Such a topic is no subcommand's name.
    if (awaiting_topic() && !can_name_an_option(argument)) return stop(unrecognized_subcommand(argument));
    if (argument.starts_with("--") && argument.size() > 2) return read_long_option(argument);
    read_short_options(argument);
  }

  // "--name" or "--name=value".
  void read_long_option(std::string_view argument) {
    const std::size_t equals = argument.find('=');
    const std::string_view name = argument.substr(0, equals);
    std::optional<std::string> attached;
    if (equals != std::string_view::npos) attached = std::string(argument.substr(equals + 1));

    const auto& options = level().options;
    if (const OptionSpec* option = find_option(options, name)) {
      return read_option(*option, std::move(attached), level().values[option - options.data()]);
    }
    if (name == "--help" || (before_subcommand() && name == "--version")) {
      if (attached) return stop(unexpected_value(*attached, name));
      if (name == "--help") return decide(shown(help_of(level(), HelpDepth::full)));
      return decide(shown(version_line()));
    }
    stop(unexpected_argument(name));
  }

  // A second use is the fault whatever it holds. A value written after "=" is taken
  // as it stands, empty included; one given as the next argument only when that does
  // not look like an option.
  void read_option(const OptionSpec& option, std::optional<std::string> attached,
                   std::optional<std::string>& recorded) {
    if (recorded) return stop(used_twice(option));
    std::string value;
    if (option.kind == ValueKind::flag) {
      if (attached) return stop(unexpected_value(*attached, option.name));
    } else if (attached) {
      value = std::move(*attached);
    } else if (next_ < args_.size() && !looks_like_option(args_[next_])) {
      value = args_[next_++];
    } else {
      return stop(value_required(option));
    }
    if (auto fault = value_fault(option, value)) return stop(*fault);
    recorded = std::move(value);
  }

  // "-h", and before the subcommand "-V", are the only short options. Letters run
  // together ("-hV", "-hx") are read in order, so the first one decides: help, the
  // version, or an argument that is not in the table.
  void read_short_options(std::string_view argument) {
    const char letter = argument.size() > 1 ? argument[1] : '\0';
    if (letter == 'h') return decide(shown(help_of(level(), HelpDepth::summary)));
    if (letter == 'V' && before_subcommand()) return decide(shown(version_line()));
    stop(unexpected_argument(argument));
  }

  // A word is the subcommand, then the topic of `help`; nothing else is positional.
  void read_word(const std::string& argument) {
    if (before_subcommand()) return enter_subcommand(argument);
    if (!awaiting_topic()) return stop(unexpected_argument(argument));
    if (argument != help_subcommand_name && find_subcommand(argument) == nullptr) {
      return stop(unrecognized_subcommand(argument));
    }
    reading_.topic = argument;
  }

  void enter_subcommand(std::string_view name) {
    if (name == help_subcommand_name) {
      reading_.command = level_of(help_subcommand_name, {});
    } else if (const SubcommandSpec* spec = find_subcommand(name)) {
      reading_.command = level_of(spec->name, spec->options);
    } else {
      stop(unrecognized_subcommand(name));
    }
  }

  // After the subcommand, "--" would end the options and "++" hand the rest back to
  // the program's level. Nothing positional is declared and the program's options
  // stand before the subcommand, so a final "--" is let pass and anything else is
  // unexpected: "++" itself, or what follows "--".
  void read_marker(const std::string& marker) {
    if (marker == "--" && next_ == args_.size()) return;
    stop(unexpected_argument(marker == "++" ? marker : args_[next_]));
  }

  std::span<const std::string> args_;
  std::size_t next_ = 0;
  Reading reading_;
};

// The value given to the option `name` of `level`, checked already.
std::optional<std::string> given(const Level& level, std::string_view name) {
  const OptionSpec* option = find_option(level.options, name);
  if (option == nullptr) quarnel_common::internal_fault(fmt::format("option {} is not in the command table", name));
  return level.values[option - level.options.data()];
}

fs::path path_or_default(const Level& level, std::string_view name) {
  if (auto value = given(level, name)) return *value;
  return std::string(find_option(level.options, name)->default_value);
}

std::optional<fs::path> optional_path(const Level& level, std::string_view name) {
  if (auto value = given(level, name)) return fs::path(*value);
  return std::nullopt;
}

bool flag(const Level& level, std::string_view name) { return given(level, name).has_value(); }

// The enumerator named by the value given, or the first one when none was.
template <class Enum, std::size_t count>
Enum choice(const Level& level, std::string_view name, const EnumValue<Enum> (&rows)[count]) {
  const std::optional<std::string> value = given(level, name);
  if (!value) return rows[0].value;
  return std::ranges::find(rows, std::string_view(*value), &EnumValue<Enum>::name)->value;
}

CommandKind read_command(const Level& level) {
  const std::string_view name = level.subcommand;
  if (name == "sample-input") return SampleInput{choice(level, "--backend", input_backend_values)};
  if (name == "check") return Check{};
  if (name == "compile") return Compile{optional_path(level, "--output")};
  if (name == "prove") {
    return Prove{optional_path(level, "--zkey"), optional_path(level, "--witness"), optional_path(level, "--output")};
  }
  if (name == "verify") {
    return Verify{optional_path(level, "--verification-key"), optional_path(level, "--public"),
                  optional_path(level, "--proof"), choice(level, "--backend", verify_backend_values)};
  }
  if (name == "setup") {
    return Setup{optional_path(level, "--ptau"), given(level, "--contributor"), flag(level, "--force")};
  }
  if (name == "witness") {
    return Witness{optional_path(level, "--input"), optional_path(level, "--output"),
                   choice(level, "--backend", commands::witness_backend_values)};
  }
  if (name == "generate-key") return GenerateKey{optional_path(level, "--ptau"), given(level, "--contributor")};
  if (name == "package-circuit") {
    return PackageCircuit{path_or_default(level, "--output"), path_or_default(level, "--version-file"),
                          given(level, "--source-commit"), flag(level, "--allow-dirty")};
  }
  quarnel_common::internal_fault(fmt::format("subcommand {} has no reader", name));
}

std::string subcommand_list() {
  std::vector<std::string> names;
  for (const SubcommandSpec& spec : subcommand_specs()) names.push_back(styled(TextStyle::valid, spec.name));
  names.push_back(styled(TextStyle::valid, help_subcommand_name));
  return fmt::format("{}", fmt::join(names, ", "));
}

// The `help` subcommand: the program's help, or the full help of the subcommand named.
std::string help_subcommand_answer(const std::optional<std::string>& topic) {
  if (!topic) return program_help();
  if (*topic == help_subcommand_name) return help_subcommand_help();
  return subcommand_help(*find_subcommand(*topic), HelpDepth::full);
}

std::expected<Cli, ParserExit> answer(Reading reading) {
  if (reading.decided) return std::unexpected(std::move(*reading.decided));
  if (!reading.command) {
    return std::unexpected(usage_fault(fmt::format("{} requires a subcommand but one was not provided\n  [subcommands: {}]",
                                                   quoted(program_name, TextStyle::invalid), subcommand_list()),
                                       ""));
  }
  if (reading.command->subcommand == help_subcommand_name) {
    return std::unexpected(shown(help_subcommand_answer(reading.topic)));
  }

  const Level& program = reading.program;
  return Cli{path_or_default(program, "--workspace"), path_or_default(program, "--templates"),
             path_or_default(program, "--artifacts"), flag(program, "--dry-run"), read_command(*reading.command)};
}

}  // namespace

std::expected<Cli, ParserExit> parse_command_line(std::span<const std::string> args) {
  if (args.size() <= 1) return std::unexpected(ParserExit{program_help(), ParserExit::Stream::err, 2});
  return answer(ArgumentPass(args.subspan(1)).read());
}

}  // namespace quarnel_circuit_runner
