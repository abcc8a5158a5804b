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
// subcommand's. The pass records what it reads and stops at the first argument that
// is wrong where it stands. What it read is then answered in this order: help or the
// version asked for before that point; at the program's level, then at the
// subcommand's, an option given twice and then a value that does not fit its option,
// each in the order of the table; the argument that stopped the pass; a missing
// subcommand; the answer of `help`; the parsed command line.
namespace quarnel_circuit_runner {

namespace {

namespace fs = std::filesystem;

// What one level of the command line received.
struct Level {
  std::string_view subcommand;  // empty: the program's own level
  std::span<const OptionSpec> options;
  std::vector<std::vector<std::string>> values;  // per option in table order, each use ("" for a flag)
  bool summary_help = false;                     // -h
  bool full_help = false;                        // --help
};

Level level_of(std::string_view subcommand, std::span<const OptionSpec> options) {
  return Level{subcommand, options, std::vector<std::vector<std::string>>(options.size())};
}

// What the pass read, up to the argument that stopped it.
struct Reading {
  Level program = level_of("", top_level_options());
  std::optional<Level> command;  // the subcommand's level, `help` included
  bool version = false;
  std::optional<std::string> topic;  // the one argument of `help`
  std::optional<ParserExit> stopped;
};

ParserExit usage_fault(std::string_view message, std::string_view subcommand) {
  return ParserExit{usage_error(message, subcommand), ParserExit::Stream::err, 2};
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

class ArgumentPass {
 public:
  explicit ArgumentPass(std::span<const std::string> args) : args_(args) {}

  Reading read() && {
    while (next_ < args_.size() && !reading_.stopped) read_argument(args_[next_++]);
    return std::move(reading_);
  }

 private:
  bool before_subcommand() const { return !reading_.command; }
  bool awaiting_topic() const {
    return reading_.command && reading_.command->subcommand == help_subcommand_name && !reading_.topic;
  }
  Level& level() { return reading_.command ? *reading_.command : reading_.program; }

  void stop(std::string_view message) { reading_.stopped = usage_fault(message, level().subcommand); }

  void read_argument(const std::string& argument) {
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
      if (name == "--help") {
        level().full_help = true;
      } else {
        reading_.version = true;
      }
      return;
    }
    stop(unexpected_argument(name));
  }

  // A value written after "=" is taken as it stands, empty included; one given as the
  // next argument only when that does not look like an option.
  void read_option(const OptionSpec& option, std::optional<std::string> attached, std::vector<std::string>& uses) {
    if (option.kind == ValueKind::flag) {
      if (attached) return stop(unexpected_value(*attached, option.name));
      uses.emplace_back();
    } else if (attached) {
      uses.push_back(std::move(*attached));
    } else if (next_ < args_.size() && !looks_like_option(args_[next_])) {
      uses.push_back(args_[next_++]);
    } else {
      stop(value_required(option));
    }
  }

  // "-h", and before the subcommand "-V". Run together ("-hV") they still ask for help
  // or the version, letter by letter as far as the letters name one of them, but such
  // an argument is not in the table and stops the pass.
  void read_short_options(const std::string& argument) {
    if (argument == "-h" || (before_subcommand() && argument == "-V")) {
      ask_for(argument[1]);
      return;
    }
    for (char letter : std::string_view(argument).substr(1)) {
      if (!ask_for(letter)) break;
    }
    stop(unexpected_argument(argument));
  }

  bool ask_for(char letter) {
    if (letter == 'h') {
      level().summary_help = true;
    } else if (letter == 'V' && before_subcommand()) {
      reading_.version = true;
    } else {
      return false;
    }
    return true;
  }

  // A word is the subcommand, then the topic of `help`; nothing else is positional.
  void read_word(const std::string& argument) {
    if (before_subcommand()) return enter_subcommand(argument);
    if (awaiting_topic()) {
      reading_.topic = argument;
      return;
    }
    stop(unexpected_argument(argument));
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

// An option given twice, else a value that does not fit its option.
std::optional<ParserExit> level_fault(const Level& level) {
  for (std::size_t i = 0; i < level.options.size(); ++i) {
    if (level.values[i].size() > 1) {
      return usage_fault(fmt::format("the argument {} cannot be used multiple times",
                                     quoted(option_label(level.options[i]), TextStyle::invalid)),
                         level.subcommand);
    }
  }
  for (std::size_t i = 0; i < level.options.size(); ++i) {
    if (level.values[i].empty()) continue;
    if (auto fault = value_fault(level.options[i], level.values[i].front())) {
      return usage_fault(*fault, level.subcommand);
    }
  }
  return std::nullopt;
}

// The value given to the option `name` of `level`, checked already.
std::optional<std::string> given(const Level& level, std::string_view name) {
  const OptionSpec* option = find_option(level.options, name);
  if (option == nullptr) quarnel_common::internal_fault(fmt::format("option {} is not in the command table", name));
  const std::vector<std::string>& uses = level.values[option - level.options.data()];
  if (uses.empty()) return std::nullopt;
  return uses.front();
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

std::unexpected<ParserExit> shown(std::string text) {
  return std::unexpected(ParserExit{std::move(text), ParserExit::Stream::out, 0});
}

// Help asked for at the subcommand's level: `-h` the summary, `--help` the full help.
std::optional<std::string> requested_help(const Level& command) {
  if (!command.summary_help && !command.full_help) return std::nullopt;
  if (command.subcommand == help_subcommand_name) return help_subcommand_help();
  return subcommand_help(*find_subcommand(command.subcommand),
                         command.summary_help ? HelpDepth::summary : HelpDepth::full);
}

std::string subcommand_list() {
  std::vector<std::string> names;
  for (const SubcommandSpec& spec : subcommand_specs()) names.push_back(styled(TextStyle::valid, spec.name));
  names.push_back(styled(TextStyle::valid, help_subcommand_name));
  return fmt::format("{}", fmt::join(names, ", "));
}

// The `help` subcommand: the program's help, or the full help of the subcommand named.
std::unexpected<ParserExit> answer_help_subcommand(const std::optional<std::string>& topic) {
  if (!topic) return shown(program_help());
  if (*topic == help_subcommand_name) return shown(help_subcommand_help());
  const SubcommandSpec* spec = find_subcommand(*topic);
  if (spec == nullptr) return std::unexpected(usage_fault(unrecognized_subcommand(*topic), help_subcommand_name));
  return shown(subcommand_help(*spec, HelpDepth::full));
}

std::expected<Cli, ParserExit> answer(const Reading& reading) {
  if (reading.program.summary_help || reading.program.full_help) return shown(program_help());
  if (reading.version) return shown(fmt::format("{} {}\n", program_name, program_version));
  if (reading.command) {
    if (auto help = requested_help(*reading.command)) return shown(std::move(*help));
  }
  if (auto fault = level_fault(reading.program)) return std::unexpected(std::move(*fault));
  if (reading.command) {
    if (auto fault = level_fault(*reading.command)) return std::unexpected(std::move(*fault));
  }
  if (reading.stopped) return std::unexpected(*reading.stopped);
  if (!reading.command) {
    return std::unexpected(usage_fault(fmt::format("{} requires a subcommand but one was not provided\n  [subcommands: {}]",
                                                   quoted(program_name, TextStyle::invalid), subcommand_list()),
                                       ""));
  }
  if (reading.command->subcommand == help_subcommand_name) return answer_help_subcommand(reading.topic);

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
