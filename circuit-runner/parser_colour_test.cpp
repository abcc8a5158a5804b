// The colours of the command line's help and error texts, through the built program:
// which environment and which streams turn them on, and the bytes they come out as.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "testing/program.hpp"

namespace {

using quarnel_testing::ProgramOptions;
using quarnel_testing::ProgramRun;
using quarnel_testing::run_runner;

// The parser family's default styles as ANSI sequences.
const std::string bold = "\x1b[1m";
const std::string bold_underlined = "\x1b[1m\x1b[4m";
const std::string bold_red = "\x1b[1m\x1b[31m";
const std::string yellow = "\x1b[33m";
const std::string green = "\x1b[32m";
const std::string reset = "\x1b[0m";

std::string literal(const std::string& text) { return bold + text + reset; }
std::string heading(const std::string& text) { return bold_underlined + text + reset; }
std::string offending(const std::string& text) { return yellow + text + reset; }
std::string valid(const std::string& text) { return green + text + reset; }

std::string usage(const std::string& line) { return heading("Usage:") + " " + line + "\n"; }
std::string error(const std::string& message, const std::string& usage_line) {
  return bold_red + "error:" + reset + " " + message + "\n\n" + usage(usage_line) + "\nFor more information, try '" +
         literal("--help") + "'.\n";
}
const std::string program_usage = literal("quarnel-circuit-runner") + " [OPTIONS] <COMMAND>";

const std::string styled_program_help =
    "CLI helper for Circom compilation and rapidsnark calls\n\n" + usage(program_usage) + "\n" +
    heading("Commands:") + "\n" +
    "  " + literal("sample-input") + "     Generate sample input and metadata for the circuit workspace\n" +
    "  " + literal("check") + "            Check external dependencies (circom/rapidsnark/etc.)\n" +
    "  " + literal("compile") + "          Compile the main circuit (default output `artifacts/circuits/main`)\n" +
    "  " + literal("prove") + "            Use rapidsnark to generate a proof (defaults to workspace outputs)\n" +
    "  " + literal("verify") + "           Verify proofs with rapidsnark-verify\n" +
    "  " + literal("setup") + "            Run Groth16 setup to produce proving/verification keys\n" +
    "  " + literal("witness") + "          Generate the witness (defaults to C++ backend, inputs/input.json)\n" +
    "  " + literal("generate-key") + "     Regenerate Groth16 proving/verification keys without downloading PTAU\n" +
    "  " + literal("package-circuit") +
    "  Package ceremony artifacts into a circuit-v* release archive + manifest (run offline on the ceremony "
    "machine; the release is uploaded manually)\n" +
    "  " + literal("help") + "             Print this message or the help of the given subcommand(s)\n" + "\n" +
    heading("Options:") + "\n" +
    "      " + literal("--workspace") +
    " <PATH>  Circom workspace directory (default `target/circuit/sample`) [default: target/circuit/sample]\n" +
    "      " + literal("--templates") +
    " <PATH>  Circom templates directory (default `circom/templates`) [default: circom/templates]\n" +
    "      " + literal("--artifacts") +
    " <PATH>  Artifacts directory containing ptau/zkey/verification key [default: artifacts]\n" +
    "      " + literal("--dry-run") + "           Print commands without executing\n" +
    "  " + literal("-h") + ", " + literal("--help") + "              Print help\n" +
    "  " + literal("-V") + ", " + literal("--version") + "           Print version\n";

// `text` without its SGR sequences: what the same run prints without colour.
std::string without_styles(const std::string& text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1b') {
      i = text.find('m', i);
      if (i == std::string::npos) break;
    } else {
      plain += text[i];
    }
  }
  return plain;
}

// Every variable the choice reads, each set or unset, so that the test's own
// environment (a CI run sets CI) decides nothing.
struct ColourVariables {
  std::optional<std::string> no_color = std::nullopt;
  std::optional<std::string> clicolor_force = std::nullopt;
  std::optional<std::string> clicolor = std::nullopt;
  std::optional<std::string> term = std::nullopt;
  std::optional<std::string> ci = std::nullopt;
};

ProgramOptions with_variables(const ColourVariables& variables) {
  ProgramOptions options;
  options.env["NO_COLOR"] = variables.no_color;
  options.env["CLICOLOR_FORCE"] = variables.clicolor_force;
  options.env["CLICOLOR"] = variables.clicolor;
  options.env["TERM"] = variables.term;
  options.env["CI"] = variables.ci;
  return options;
}

enum class Stream { out, err };

struct StyledCase {
  std::vector<std::string> args;
  Stream stream;
  int status;
  std::string expected;
};

TEST(ParserColour, StyledTextsByteForByte) {
  const StyledCase cases[] = {
      {{"--help"}, Stream::out, 0, styled_program_help},
      {{}, Stream::err, 2, styled_program_help},
      {{"check", "-h"}, Stream::out, 0,
       "Check external dependencies (circom/rapidsnark/etc.)\n\n" + usage(literal("quarnel-circuit-runner check")) +
           "\n" + heading("Options:") + "\n  " + literal("-h") + ", " + literal("--help") + "  Print help\n"},
      {{"witness", "--help"}, Stream::out, 0,
       "Generate the witness (defaults to C++ backend, inputs/input.json)\n\n" +
           usage(literal("quarnel-circuit-runner witness") + " [OPTIONS]") + "\n" + heading("Options:") + "\n" +
           "      " + literal("--input") + " <PATH>\n\n" +
           "      " + literal("--output") + " <PATH>\n\n" +
           "      " + literal("--backend") + " <BACKEND>\n" +
           "          Witness generation backend: cpp (default) or node\n\n" +
           "          Possible values:\n" +
           "          - " + literal("cpp") +
           ":  Use the compiled C++ binary (faster, requires `make` during compile)\n" +
           "          - " + literal("node") + ": Use Node.js with the WASM module\n\n" +
           "          [default: cpp]\n\n" +
           "  " + literal("-h") + ", " + literal("--help") + "\n          Print help (see a summary with '-h')\n"},
      {{"help", "help"}, Stream::out, 0,
       "Print this message or the help of the given subcommand(s)\n\n" +
           usage(literal("quarnel-circuit-runner help") + " [COMMAND]") + "\n" + heading("Arguments:") +
           "\n  [COMMAND]  Print help for the subcommand\n\n" + heading("Options:") + "\n  " + literal("-h") + ", " +
           literal("--help") + "  Print help\n"},
      {{"--version"}, Stream::out, 0, "quarnel-circuit-runner 2.0.0\n"},
      {{"sample-input", "--backend", "Rust"}, Stream::err, 2,
       error("invalid value '" + offending("Rust") + "' for '" + literal("--backend <BACKEND>") + "'\n" +
                 "  [possible values: " + valid("rust") + ", " + valid("python") + "]\n\n" + "  " + valid("tip:") +
                 " a similar value exists: '" + valid("rust") + "'",
             literal("quarnel-circuit-runner sample-input") + " [OPTIONS]")},
      {{"setup", "--contributor", "\xff"}, Stream::err, 2,
       error("invalid value '" + offending("\xEF\xBF\xBD") + "' for '" + literal("--contributor <CONTRIBUTOR>") +
                 "': not valid UTF-8",
             literal("quarnel-circuit-runner setup") + " [OPTIONS]")},
      {{"--help=foo"}, Stream::err, 2,
       error("unexpected value '" + offending("foo") + "' for '" + literal("--help") +
                 "' found; no more were expected",
             program_usage)},
      {{"--workspace"}, Stream::err, 2,
       error("a value is required for '" + offending("--workspace <PATH>") + "' but none was supplied",
             program_usage)},
      {{"--dry-run", "--dry-run", "check"}, Stream::err, 2,
       error("the argument '" + offending("--dry-run") + "' cannot be used multiple times", program_usage)},
      {{"check", "--bogus"}, Stream::err, 2,
       error("unexpected argument '" + offending("--bogus") + "' found", literal("quarnel-circuit-runner check"))},
      {{"frobnicate"}, Stream::err, 2,
       error("unrecognized subcommand '" + offending("frobnicate") + "'", program_usage)},
      {{"help", "nope"}, Stream::err, 2,
       error("unrecognized subcommand '" + offending("nope") + "'",
             literal("quarnel-circuit-runner help") + " [COMMAND]")},
      {{"--dry-run"}, Stream::err, 2,
       error("'" + offending("quarnel-circuit-runner") + "' requires a subcommand but one was not provided\n" +
                 "  [subcommands: " + valid("sample-input") + ", " + valid("check") + ", " + valid("compile") + ", " +
                 valid("prove") + ", " + valid("verify") + ", " + valid("setup") + ", " + valid("witness") + ", " +
                 valid("generate-key") + ", " + valid("package-circuit") + ", " + valid("help") + "]",
             program_usage)},
  };
  for (const StyledCase& test : cases) {
    const std::string shown = test.args.empty() ? "(no arguments)" : test.args.front() + " ...";
    const ProgramRun coloured = run_runner(test.args, with_variables({.clicolor_force = "1"}));
    const ProgramRun plain = run_runner(test.args, with_variables({.no_color = "1"}));
    for (const ProgramRun* run : {&coloured, &plain}) {
      EXPECT_EQ(run->exit_status, test.status) << shown;
      EXPECT_EQ(test.stream == Stream::out ? run->err : run->out, "") << shown;
    }
    EXPECT_EQ(test.stream == Stream::out ? coloured.out : coloured.err, test.expected) << shown;
    EXPECT_EQ(test.stream == Stream::out ? plain.out : plain.err, without_styles(test.expected)) << shown;
  }
}

struct EnvironmentCase {
  const char* name;
  ColourVariables variables;
  bool on_terminal;
  bool coloured;
};

// The help on standard output, coloured or not.
TEST(ParserColour, EnvironmentDecides) {
  const EnvironmentCase cases[] = {
      {"nothing set, a file", {}, false, false},
      {"nothing set, a terminal: TERM is missing", {}, true, false},
      {"TERM on a terminal", {.term = "xterm-256color"}, true, true},
      {"TERM on a file", {.term = "xterm-256color"}, false, false},
      {"TERM=dumb on a terminal", {.term = "dumb"}, true, false},
      {"CLICOLOR on a terminal without TERM", {.clicolor = "1"}, true, true},
      {"CLICOLOR on a terminal with TERM=dumb", {.clicolor = "yes", .term = "dumb"}, true, true},
      {"CLICOLOR on a file", {.clicolor = "1", .term = "xterm"}, false, false},
      {"CLICOLOR=0 on a terminal", {.clicolor = "0", .term = "xterm"}, true, false},
      {"CI on a terminal without TERM", {.ci = "true"}, true, true},
      {"CI set empty on a terminal", {.ci = ""}, true, true},
      {"CI on a file", {.term = "xterm", .ci = "true"}, false, false},
      {"CLICOLOR_FORCE on a file", {.clicolor_force = "1"}, false, true},
      {"CLICOLOR_FORCE set empty on a file", {.clicolor_force = ""}, false, true},
      {"CLICOLOR_FORCE=0 on a file", {.clicolor_force = "0"}, false, false},
      {"CLICOLOR_FORCE=0 on a terminal with TERM", {.clicolor_force = "0", .term = "xterm"}, true, true},
      {"CLICOLOR_FORCE over CLICOLOR=0", {.clicolor_force = "1", .clicolor = "0"}, false, true},
      {"NO_COLOR over CLICOLOR_FORCE", {.no_color = "1", .clicolor_force = "1"}, false, false},
      {"NO_COLOR on a terminal with TERM", {.no_color = "1", .term = "xterm"}, true, false},
      {"NO_COLOR set empty counts as unset", {.no_color = "", .term = "xterm"}, true, true},
      {"NO_COLOR not valid UTF-8 counts as set", {.no_color = "\xff", .clicolor_force = "1"}, false, false},
      {"CLICOLOR not valid UTF-8 is not 0", {.clicolor = "\xff"}, true, true},
  };
  const std::string plain_help = without_styles(styled_program_help);
  for (const EnvironmentCase& test : cases) {
    ProgramOptions options = with_variables(test.variables);
    options.stdout_is_terminal = test.on_terminal;
    const ProgramRun run = run_runner({"--help"}, options);
    EXPECT_EQ(run.exit_status, 0) << test.name;
    EXPECT_EQ(run.out, test.coloured ? styled_program_help : plain_help) << test.name;
  }
}

struct StreamCase {
  const char* name;
  std::vector<std::string> args;
  Stream written;
  std::string styled;
  bool stdout_is_terminal;
  bool stderr_is_terminal;
  bool coloured;
};

// Each text looks at the stream it goes to, and only at that one.
TEST(ParserColour, DecidedForTheStreamWritten) {
  const std::string bogus = error("unexpected argument '" + offending("--bogus") + "' found", program_usage);
  const StreamCase cases[] = {
      {"help, standard output a terminal", {"--help"}, Stream::out, styled_program_help, true, false, true},
      {"help, standard error a terminal", {"--help"}, Stream::out, styled_program_help, false, true, false},
      {"error, standard error a terminal", {"--bogus"}, Stream::err, bogus, false, true, true},
      {"error, standard output a terminal", {"--bogus"}, Stream::err, bogus, true, false, false},
      {"no arguments, standard error a terminal", {}, Stream::err, styled_program_help, false, true, true},
      {"no arguments, standard output a terminal", {}, Stream::err, styled_program_help, true, false, false},
  };
  for (const StreamCase& test : cases) {
    ProgramOptions options = with_variables({.term = "xterm"});
    options.stdout_is_terminal = test.stdout_is_terminal;
    options.stderr_is_terminal = test.stderr_is_terminal;
    const ProgramRun run = run_runner(test.args, options);
    const bool on_stdout = test.written == Stream::out;
    EXPECT_EQ(on_stdout ? run.out : run.err, test.coloured ? test.styled : without_styles(test.styled)) << test.name;
    EXPECT_EQ(on_stdout ? run.err : run.out, "") << test.name;
  }
}

}  // namespace
