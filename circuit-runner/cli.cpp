#include "circuit-runner/cli.hpp"

#include <algorithm>
#include <cctype>
#include <vector>

#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <fmt/ranges.h>

#include "circuit-runner/command_table.hpp"
#include "circuit-runner/help.hpp"
#include "circuit-runner/styled_text.hpp"
#include "common/error.hpp"
#include "common/text_forms.hpp"
#include "common/utf8.hpp"

namespace quarnel_circuit_runner {

namespace {

namespace fs = std::filesystem;

using Rejection = std::unexpected<ParserExit>;

// `subcommand` names the level where parsing stopped (empty: the program), whose usage
// the message shows.
Rejection reject(std::string_view message, std::string_view subcommand) {
  return std::unexpected(ParserExit{usage_error(message, subcommand), ParserExit::Stream::err, 2});
}

Rejection show(std::string text) { return std::unexpected(ParserExit{std::move(text), ParserExit::Stream::out, 0}); }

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

bool looks_like_option(std::string_view argument) { return argument.size() > 1 && argument.front() == '-'; }

bool is_utf8(std::string_view text) {
  std::size_t invalid_length = 0;
  return quarnel_common::utf8::valid_prefix_length(text, invalid_length) == text.size();
}

// The arguments as CLI11 is to see them, and the report of the argument where they
// were cut off when CLI11 would not give it by itself.
struct PreparedArguments {
  std::vector<std::string> args;
  std::optional<Rejection> stopped;
};

bool is_help_or_version(std::string_view argument, bool at_top) {
  return argument == "-h" || argument == "--help" || (at_top && (argument == "-V" || argument == "--version"));
}

// CLI11 reads "--name=" as "--name" followed by the next argument, takes the next
// argument as a value even when it looks like an option, and after a subcommand reads
// "--" and "++" as markers that hand the rest back to the program's level. So every
// option is split here into its name and its value: a value written after "=" is
// taken as it stands (empty included), one given as the next argument only when it
// does not look like an option. The arguments are cut off after the first one that is
// wrong where it stands, so that the report names the first fault, as it would read
// from left to right.
PreparedArguments prepare_arguments(std::span<const std::string> args) {
  PreparedArguments prepared;
  std::vector<std::string>& kept = prepared.args;
  std::span<const OptionSpec> level = top_level_options();
  std::string_view subcommand;
  bool at_top = true;
  bool topic_given = false;  // the one argument of `help`
  auto stop = [&](const std::string& message) {
    prepared.stopped = reject(message, subcommand);
    return prepared;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& argument = args[i];
    const std::size_t equals = argument.find('=');
    const std::string_view name = std::string_view(argument).substr(0, equals);
    const OptionSpec* option = argument.starts_with("--") ? find_option(level, name) : nullptr;
    // The long forms of help and version are flags too; "-h=x" stays a request for help.
    const bool flag = option != nullptr ? option->kind == ValueKind::flag
                                        : name.starts_with("--") && is_help_or_version(name, at_top);
    if (flag && equals != std::string::npos) {
      return stop(fmt::format("unexpected value {} for {} found; no more were expected",
                              quoted_offender(argument.substr(equals + 1)), quoted(name, TextStyle::literal)));
    }
    if (option != nullptr && option->kind == ValueKind::flag) {
      kept.push_back(argument);
    } else if (option != nullptr) {
      std::string value;
      if (equals != std::string::npos) {
        value = argument.substr(equals + 1);
      } else if (i + 1 < args.size() && !looks_like_option(args[i + 1])) {
        value = args[++i];
      } else {
        return stop(value_required(*option));
      }
      kept.emplace_back(option->name);
      kept.push_back(std::move(value));
    } else if (is_help_or_version(argument, at_top)) {
      kept.push_back(argument);
    } else if (at_top && !argument.starts_with('-')) {
      kept.push_back(argument);
      const SubcommandSpec* spec = find_subcommand(argument);
      // An unknown subcommand is reported by its name; nothing after it matters.
      if (spec == nullptr && argument != help_subcommand_name) return prepared;
      at_top = false;
      level = spec != nullptr ? spec->options : std::span<const OptionSpec>{};
      subcommand = argument;
    } else if (!at_top && argument == "--" && i + 1 == args.size()) {
      // A final "--" ends the options with nothing after it.
    } else if (!at_top && (argument == "--" || argument == "++")) {
      // Nothing positional is declared, so whatever follows "--" is unexpected.
      const std::string& unexpected = argument == "++" ? argument : args[i + 1];
      return stop(fmt::format("unexpected argument {} found", quoted_offender(unexpected)));
    } else if (subcommand == help_subcommand_name && !topic_given && !argument.starts_with('-')) {
      topic_given = true;
      kept.push_back(argument);
    } else {
      // Unexpected here; CLI11 collects it and the report names it.
      kept.push_back(argument);
      return prepared;
    }
  }
  return prepared;
}

void declare_options(CLI::App& app, std::span<const OptionSpec> options) {
  for (const OptionSpec& option : options) {
    const std::string name(option.name);
    CLI::Option* declared = option.kind == ValueKind::flag ? app.add_flag(name) : app.add_option(name);
    // Every occurrence is kept so that a repeated option can be reported by its name.
    declared->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  }
  app.add_flag("-h")->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_flag("--help")->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

// Unknown arguments are collected rather than thrown, so that the report can tell an
// unknown subcommand from an unknown option and name the level.
void declare_command_table(CLI::App& app) {
  app.set_help_flag();
  app.allow_extras();
  app.require_subcommand(0, 1);
  declare_options(app, top_level_options());
  app.add_flag("-V,--version")->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  for (const SubcommandSpec& spec : subcommand_specs()) {
    declare_options(*app.add_subcommand(std::string(spec.name), std::string(spec.about)), spec.options);
  }
  CLI::App* help = app.add_subcommand(std::string(help_subcommand_name), std::string(help_subcommand_about));
  declare_options(*help, {});
  help->add_option("command");
}

std::size_t count(const CLI::App& app, std::string_view name) { return app.get_option(std::string(name))->count(); }

std::string unexpected_argument(std::string_view argument) {
  // An unknown "--name=value" is reported by its name.
  if (argument.starts_with("--")) argument = argument.substr(0, argument.find('='));
  return fmt::format("unexpected argument {} found", quoted_offender(argument));
}

// Help and version, asked for anywhere they are declared.
std::optional<ParserExit> requested_text(const CLI::App& app, const CLI::App* selected, const SubcommandSpec* spec) {
  if (count(app, "-h") > 0 || count(app, "--help") > 0) return ParserExit{program_help(), ParserExit::Stream::out, 0};
  if (count(app, "--version") > 0) {
    return ParserExit{fmt::format("{} {}\n", program_name, program_version), ParserExit::Stream::out, 0};
  }
  if (selected == nullptr) return std::nullopt;
  const bool summary = count(*selected, "-h") > 0;
  if (!summary && count(*selected, "--help") == 0) return std::nullopt;
  std::string text = spec != nullptr ? subcommand_help(*spec, summary ? HelpDepth::summary : HelpDepth::full)
                                     : help_subcommand_help();
  return ParserExit{std::move(text), ParserExit::Stream::out, 0};
}

std::optional<Rejection> check_arguments(const CLI::App& app, const CLI::App* selected) {
  const std::vector<std::string> top_extras = app.remaining();
  if (!top_extras.empty()) {
    const std::string& first = top_extras.front();
    if (first.starts_with('-')) return reject(unexpected_argument(first), "");
    return reject(fmt::format("unrecognized subcommand {}", quoted_offender(first)), "");
  }
  if (selected != nullptr) {
    const std::vector<std::string> extras = selected->remaining();
    if (!extras.empty()) return reject(unexpected_argument(extras.front()), selected->get_name());
  }
  return std::nullopt;
}

std::optional<Rejection> check_repeats(const CLI::App& app, std::span<const OptionSpec> options,
                                       std::string_view subcommand) {
  for (const OptionSpec& option : options) {
    if (count(app, option.name) > 1) {
      return reject(fmt::format("the argument {} cannot be used multiple times",
                                quoted(option_label(option), TextStyle::invalid)),
                    subcommand);
    }
  }
  return std::nullopt;
}

// What is wrong with the value given to `option`, if anything.
std::optional<std::string> value_fault(const OptionSpec& option, const std::string& value) {
  if (option.kind == ValueKind::flag) return std::nullopt;
  if (option.kind == ValueKind::path) {
    if (!value.empty()) return std::nullopt;
    return value_required(option);
  }
  if (!is_utf8(value)) {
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

std::optional<Rejection> check_values(const CLI::App& app, std::span<const OptionSpec> options,
                                      std::string_view subcommand) {
  for (const OptionSpec& option : options) {
    for (const std::string& value : app.get_option(std::string(option.name))->results()) {
      if (auto fault = value_fault(option, value)) return reject(*fault, subcommand);
    }
  }
  return std::nullopt;
}

// The values of one level, read after they passed the checks above.
class LevelValues {
 public:
  LevelValues(const CLI::App& app, std::span<const OptionSpec> options) : app_(app), options_(options) {}

  std::optional<std::string> given(std::string_view name) const {
    const std::vector<std::string>& results = app_.get_option(std::string(name))->results();
    if (results.empty()) return std::nullopt;
    return results.front();
  }
  fs::path path(std::string_view name) const {
    return given(name).value_or(std::string(spec(name).default_value));
  }
  std::optional<fs::path> optional_path(std::string_view name) const {
    if (auto value = given(name)) return fs::path(*value);
    return std::nullopt;
  }
  std::optional<std::string> optional_text(std::string_view name) const { return given(name); }
  bool flag(std::string_view name) const { return count(app_, name) > 0; }
  // The enumerator named by the checked value, or the first one when none was given.
  template <class Enum, std::size_t count>
  Enum choice(std::string_view name, const EnumValue<Enum> (&rows)[count]) const {
    const std::optional<std::string> value = given(name);
    if (!value) return rows[0].value;
    return std::ranges::find(rows, std::string_view(*value), &EnumValue<Enum>::name)->value;
  }

 private:
  const OptionSpec& spec(std::string_view name) const {
    const OptionSpec* option = find_option(options_, name);
    if (option == nullptr) quarnel_common::internal_fault(fmt::format("option {} is not in the command table", name));
    return *option;
  }

  const CLI::App& app_;
  std::span<const OptionSpec> options_;
};

CommandKind read_command(std::string_view name, const LevelValues& values) {
  if (name == "sample-input") return SampleInput{values.choice("--backend", input_backend_values)};
  if (name == "check") return Check{};
  if (name == "compile") return Compile{values.optional_path("--output")};
  if (name == "prove") {
    return Prove{values.optional_path("--zkey"), values.optional_path("--witness"), values.optional_path("--output")};
  }
  if (name == "verify") {
    return Verify{values.optional_path("--verification-key"), values.optional_path("--public"),
                  values.optional_path("--proof"), values.choice("--backend", verify_backend_values)};
  }
  if (name == "setup") {
    return Setup{values.optional_path("--ptau"), values.optional_text("--contributor"), values.flag("--force")};
  }
  if (name == "witness") {
    return Witness{values.optional_path("--input"), values.optional_path("--output"),
                   values.choice("--backend", commands::witness_backend_values)};
  }
  if (name == "generate-key") return GenerateKey{values.optional_path("--ptau"), values.optional_text("--contributor")};
  if (name == "package-circuit") {
    return PackageCircuit{values.path("--output"), values.path("--version-file"),
                          values.optional_text("--source-commit"), values.flag("--allow-dirty")};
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
Rejection answer_help_subcommand(const CLI::App& help) {
  const std::vector<std::string>& named = help.get_option("command")->results();
  if (named.empty()) return show(program_help());
  if (named.front() == help_subcommand_name) return show(help_subcommand_help());
  const SubcommandSpec* spec = find_subcommand(named.front());
  if (spec == nullptr) {
    return reject(fmt::format("unrecognized subcommand {}", quoted_offender(named.front())), "help");
  }
  return show(subcommand_help(*spec, HelpDepth::full));
}

}  // namespace

std::expected<Cli, ParserExit> parse_command_line(std::span<const std::string> args) {
  if (args.size() <= 1) return std::unexpected(ParserExit{program_help(), ParserExit::Stream::err, 2});

  const PreparedArguments prepared = prepare_arguments(args.subspan(1));

  CLI::App app{std::string(program_about), std::string(program_name)};
  declare_command_table(app);
  try {
    app.parse(std::vector<std::string>(prepared.args.rbegin(), prepared.args.rend()));
  } catch (const CLI::ParseError& error) {
    return reject(error.what(), "");
  }

  const std::vector<CLI::App*> chosen = app.get_subcommands();
  const CLI::App* selected = chosen.empty() ? nullptr : chosen.front();
  const std::string subcommand = selected != nullptr ? selected->get_name() : "";
  const SubcommandSpec* spec = find_subcommand(subcommand);
  const std::span<const OptionSpec> options = spec != nullptr ? spec->options : std::span<const OptionSpec>{};

  if (auto text = requested_text(app, selected, spec)) return std::unexpected(std::move(*text));
  if (auto rejected = check_repeats(app, top_level_options(), "")) return *rejected;
  if (auto rejected = check_values(app, top_level_options(), "")) return *rejected;
  if (selected != nullptr) {
    if (auto rejected = check_repeats(*selected, options, subcommand)) return *rejected;
    if (auto rejected = check_values(*selected, options, subcommand)) return *rejected;
  }
  // The arguments end where the first unexpected one stands.
  if (auto rejected = check_arguments(app, selected)) return *rejected;
  if (prepared.stopped) return *prepared.stopped;
  if (selected == nullptr) {
    return reject(fmt::format("{} requires a subcommand but one was not provided\n  [subcommands: {}]",
                              quoted(program_name, TextStyle::invalid), subcommand_list()),
                  "");
  }
  if (spec == nullptr) return answer_help_subcommand(*selected);

  const LevelValues top(app, top_level_options());
  return Cli{top.path("--workspace"), top.path("--templates"), top.path("--artifacts"), top.flag("--dry-run"),
             read_command(subcommand, LevelValues(*selected, options))};
}

}  // namespace quarnel_circuit_runner
