#include "circuit-runner/help.hpp"

#include <algorithm>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "circuit-runner/styled_text.hpp"

namespace quarnel_circuit_runner {

namespace {

// One entry of an option list: the left column (styled) and the description in pieces.
struct OptionRow {
  std::string left;
  std::vector<std::string> paragraphs;  // full layout: separated by blank lines
  std::vector<std::string> summary;     // summary layout: joined by spaces
};

bool has_value_help(const OptionSpec& option) {
  return std::ranges::any_of(option.possible_values, [](const PossibleValue& value) { return !value.help.empty(); });
}

bool has_value_help(std::span<const OptionSpec> options) {
  return std::ranges::any_of(options, [](const OptionSpec& option) { return has_value_help(option); });
}

std::string value_names(const OptionSpec& option) {
  std::vector<std::string_view> names;
  for (const PossibleValue& value : option.possible_values) names.push_back(value.name);
  return fmt::format("{}", fmt::join(names, ", "));
}

std::string padding(std::size_t count) { return std::string(count, ' '); }

// "- cpp:  Use ..." with the names padded so that the texts line up.
std::string value_list(const OptionSpec& option) {
  std::size_t longest = 0;
  for (const PossibleValue& value : option.possible_values) longest = std::max(longest, value.name.size());
  std::string list = "Possible values:";
  for (const PossibleValue& value : option.possible_values) {
    list += fmt::format("\n- {}: {}{}", styled(TextStyle::literal, value.name), padding(longest - value.name.size()),
                        value.help);
  }
  return list;
}

std::vector<std::string> non_empty(std::initializer_list<std::string> pieces) {
  std::vector<std::string> kept;
  for (const std::string& piece : pieces) {
    if (!piece.empty()) kept.push_back(piece);
  }
  return kept;
}

OptionRow option_row(const OptionSpec& option) {
  OptionRow row;
  row.left = "      " + styled(TextStyle::literal, option.name);
  if (option.kind != ValueKind::flag) row.left += fmt::format(" <{}>", option.value_name);

  const std::string help(option.help);
  const std::string default_text =
      option.default_value.empty() ? "" : fmt::format("[default: {}]", option.default_value);
  const std::string possible_text =
      option.possible_values.empty() ? "" : fmt::format("[possible values: {}]", value_names(option));
  row.summary = non_empty({help, default_text, possible_text});
  // Values with help texts of their own are listed one per line in the full help.
  const bool listed = has_value_help(option);
  const std::string closing = fmt::format("{}", fmt::join(non_empty({default_text, listed ? "" : possible_text}), " "));
  row.paragraphs = non_empty({help, listed ? value_list(option) : "", closing});
  return row;
}

// "  -h, --help" and its description.
OptionRow builtin_row(std::string_view short_name, std::string_view long_name, std::string description) {
  std::string left =
      fmt::format("  {}, {}", styled(TextStyle::literal, short_name), styled(TextStyle::literal, long_name));
  return OptionRow{std::move(left), {description}, {description}};
}

std::string help_description(std::span<const OptionSpec> options, HelpDepth depth) {
  if (!has_value_help(options)) return "Print help";
  return depth == HelpDepth::summary ? "Print help (see more with '--help')" : "Print help (see a summary with '-h')";
}

std::string render_summary(const std::vector<OptionRow>& rows) {
  std::size_t width = 0;
  for (const OptionRow& row : rows) width = std::max(width, printed_width(row.left));
  std::string text;
  for (const OptionRow& row : rows) {
    text += row.left;
    if (!row.summary.empty()) {
      text += fmt::format("{}  {}", padding(width - printed_width(row.left)), fmt::join(row.summary, " "));
    }
    text += '\n';
  }
  return text;
}

// Each option on a line of its own, its description below it, indented; blank lines
// between options.
std::string render_full(const std::vector<OptionRow>& rows) {
  constexpr std::string_view indent = "          ";
  std::string text;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) text += '\n';
    text += rows[i].left;
    text += '\n';
    for (std::size_t p = 0; p < rows[i].paragraphs.size(); ++p) {
      if (p > 0) text += '\n';
      std::string_view paragraph = rows[i].paragraphs[p];
      while (!paragraph.empty()) {
        std::size_t end = paragraph.find('\n');
        text += fmt::format("{}{}\n", indent, paragraph.substr(0, end));
        paragraph.remove_prefix(end == std::string_view::npos ? paragraph.size() : end + 1);
      }
    }
  }
  return text;
}

std::string options_section(std::span<const OptionSpec> options, HelpDepth depth, bool with_version) {
  std::vector<OptionRow> rows;
  for (const OptionSpec& option : options) rows.push_back(option_row(option));
  rows.push_back(builtin_row("-h", "--help", help_description(options, depth)));
  if (with_version) rows.push_back(builtin_row("-V", "--version", "Print version"));
  bool full = depth == HelpDepth::full && has_value_help(options);
  return styled(TextStyle::heading, "Options:") + "\n" + (full ? render_full(rows) : render_summary(rows));
}

std::string usage_heading() { return styled(TextStyle::heading, "Usage:"); }

std::string commands_section() {
  std::size_t width = help_subcommand_name.size();
  for (const SubcommandSpec& subcommand : subcommand_specs()) width = std::max(width, subcommand.name.size());
  auto line = [width](std::string_view name, std::string_view about) {
    return fmt::format("  {}{}  {}\n", styled(TextStyle::literal, name), padding(width - name.size()), about);
  };
  std::string text = styled(TextStyle::heading, "Commands:") + "\n";
  for (const SubcommandSpec& subcommand : subcommand_specs()) text += line(subcommand.name, subcommand.about);
  text += line(help_subcommand_name, help_subcommand_about);
  return text;
}

// "quarnel-circuit-runner [OPTIONS] <COMMAND>" for the program (empty name), the usage
// of the named subcommand otherwise.
std::string usage_line(std::string_view subcommand) {
  if (subcommand.empty()) return styled(TextStyle::literal, program_name) + " [OPTIONS] <COMMAND>";
  // The program and subcommand names are one literal span.
  const std::string names = styled(TextStyle::literal, fmt::format("{} {}", program_name, subcommand));
  if (subcommand == help_subcommand_name) return names + " [COMMAND]";
  const SubcommandSpec* spec = find_subcommand(subcommand);
  if (spec == nullptr || spec->options.empty()) return names;
  return names + " [OPTIONS]";
}

}  // namespace

std::string program_help() {
  return fmt::format("{}\n\n{} {}\n\n{}\n{}", program_about, usage_heading(), usage_line(""), commands_section(),
                     options_section(top_level_options(), HelpDepth::summary, true));
}

std::string subcommand_help(const SubcommandSpec& subcommand, HelpDepth depth) {
  return fmt::format("{}\n\n{} {}\n\n{}", subcommand.about, usage_heading(), usage_line(subcommand.name),
                     options_section(subcommand.options, depth, false));
}

std::string help_subcommand_help() {
  return fmt::format("{}\n\n{} {}\n\n{}\n  [COMMAND]  Print help for the subcommand\n\n{}", help_subcommand_about,
                     usage_heading(), usage_line(help_subcommand_name), styled(TextStyle::heading, "Arguments:"),
                     options_section({}, HelpDepth::summary, false));
}

std::string usage_error(std::string_view message, std::string_view subcommand) {
  return fmt::format("{} {}\n\n{} {}\n\nFor more information, try '{}'.\n", styled(TextStyle::error, "error:"),
                     message, usage_heading(), usage_line(subcommand), styled(TextStyle::literal, "--help"));
}

}  // namespace quarnel_circuit_runner
