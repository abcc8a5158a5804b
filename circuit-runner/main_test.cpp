// The program as a user runs it: arguments in; exit status, standard output and
// standard error out.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "testing/pipeline.hpp"
#include "testing/program.hpp"
#include "testing/search_path.hpp"

namespace {

using quarnel_testing::ProgramOptions;
using quarnel_testing::ProgramRun;
using quarnel_testing::run_program;
using quarnel_testing::run_runner;
using quarnel_testing::runner_binary;
using quarnel_testing::TempDir;
using quarnel_testing::TinyProject;
using quarnel_testing::write_file;
using quarnel_testing::write_script;

ProgramOptions in_directory(const TempDir& directory) {
  ProgramOptions options;
  options.work_dir = directory.path();
  return options;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The help line of `option`, its runs of spaces collapsed so that the column width
// does not matter.
std::string help_line(const std::string& help, const std::string& option) {
  std::size_t start = help.find("\n      " + option);
  if (start == std::string::npos) return "(no line for " + option + ")";
  start += 7;
  std::string line;
  for (std::size_t i = start; i < help.size() && help[i] != '\n'; ++i) {
    if (help[i] != ' ' || (!line.empty() && line.back() != ' ')) line += help[i];
  }
  return line;
}

TEST(Program, Version) {
  for (const char* flag : {"--version", "-V"}) {
    const ProgramRun run = run_runner({flag});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out, "quarnel-circuit-runner 2.0.0\n");
    EXPECT_EQ(run.err, "");
  }
}

TEST(Program, ProgramHelpOnStandardOutput) {
  const ProgramRun run = run_runner({"--help"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(run.out.starts_with("CLI helper for Circom compilation and rapidsnark calls\n")) << run.out;
  for (const char* line : {
           "      --workspace <PATH>  Circom workspace directory (default `target/circuit/sample`) "
           "[default: target/circuit/sample]\n",
           "      --templates <PATH>  Circom templates directory (default `circom/templates`) "
           "[default: circom/templates]\n",
           "      --artifacts <PATH>  Artifacts directory containing ptau/zkey/verification key [default: artifacts]\n",
           "      --dry-run           Print commands without executing\n",
           "  -h, --help              Print help\n",
           "  -V, --version           Print version\n",
       }) {
    EXPECT_TRUE(contains(run.out, line)) << line << "\nin:\n" << run.out;
  }

  // The subcommands with their descriptions, in order, `help` last.
  const std::vector<std::string> commands = {
      "  sample-input     Generate sample input and metadata for the circuit workspace\n",
      "  check            Check external dependencies (circom/rapidsnark/etc.)\n",
      "  compile          Compile the main circuit (default output `artifacts/circuits/main`)\n",
      "  prove            Use rapidsnark to generate a proof (defaults to workspace outputs)\n",
      "  verify           Verify proofs with rapidsnark-verify\n",
      "  setup            Run Groth16 setup to produce proving/verification keys\n",
      "  witness          Generate the witness (defaults to C++ backend, inputs/input.json)\n",
      "  generate-key     Regenerate Groth16 proving/verification keys without downloading PTAU\n",
      "  package-circuit  Package ceremony artifacts into a circuit-v* release archive + manifest (run offline on the "
      "ceremony machine; the release is uploaded manually)\n",
      "  help             Print this message or the help of the given subcommand(s)\n",
  };
  std::size_t previous = 0;
  for (const std::string& line : commands) {
    const std::size_t at = run.out.find(line);
    ASSERT_NE(at, std::string::npos) << line << "\nin:\n" << run.out;
    EXPECT_GT(at, previous) << line;
    previous = at;
  }

  EXPECT_EQ(run_runner({"-h"}).out, run.out);
  EXPECT_EQ(run_runner({"help"}).out, run.out);
}

TEST(Program, NoArgumentsShowsTheHelpOnStandardError) {
  const ProgramRun run = run_runner({});
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, run_runner({"-h"}).out);
}

TEST(Program, SubcommandHelp) {
  const ProgramRun verify = run_runner({"help", "verify"});
  EXPECT_EQ(verify.exit_status, 0);
  EXPECT_EQ(verify.err, "");
  EXPECT_TRUE(verify.out.starts_with("Verify proofs with rapidsnark-verify\n")) << verify.out;
  EXPECT_TRUE(contains(verify.out, "Usage: quarnel-circuit-runner verify [OPTIONS]\n"));
  EXPECT_TRUE(contains(verify.out, "      --verification-key <VERIFICATION_KEY>\n"));
  EXPECT_TRUE(contains(verify.out, "      --public <PUBLIC>\n"));
  EXPECT_TRUE(contains(verify.out, "      --proof <PROOF>\n"));
  EXPECT_TRUE(contains(verify.out, "      --backend <BACKEND>                    [default: rapidsnark] "
                                   "[possible values: rapidsnark, arkworks]\n"))
      << verify.out;
  EXPECT_FALSE(contains(verify.out, "--version"));
  EXPECT_EQ(run_runner({"verify", "--help"}).out, verify.out);
  EXPECT_EQ(run_runner({"verify", "-h"}).out, verify.out);

  const ProgramRun setup = run_runner({"setup", "--help"});
  EXPECT_EQ(help_line(setup.out, "--force"), "--force Overwrite existing zkey/verification key");
  EXPECT_EQ(help_line(setup.out, "--contributor"), "--contributor <CONTRIBUTOR>");

  const ProgramRun package = run_runner({"package-circuit", "-h"});
  EXPECT_EQ(help_line(package.out, "--output"),
            "--output <PATH> Output directory for the archive, manifest.json, and .sha256 file [default: dist]");
  EXPECT_EQ(help_line(package.out, "--version-file"),
            "--version-file <PATH> Circuit version file [default: circom/VERSION]");
  EXPECT_EQ(help_line(package.out, "--source-commit"),
            "--source-commit <SOURCE_COMMIT> Override the recorded source commit (default: `git rev-parse HEAD`)");
  EXPECT_EQ(help_line(package.out, "--allow-dirty"),
            "--allow-dirty Package despite uncommitted changes in the working tree");

  EXPECT_EQ(help_line(run_runner({"compile", "-h"}).out, "--output"),
            "--output <OUTPUT> Output directory (defaults to `artifacts/circuits/main`)");
  EXPECT_EQ(help_line(run_runner({"sample-input", "-h"}).out, "--backend"),
            "--backend <BACKEND> [default: rust] [possible values: rust, python]");
  EXPECT_EQ(help_line(run_runner({"prove", "-h"}).out, "--witness"), "--witness <WITNESS>");
}

// The witness backends carry help texts: listed one per line in the full help only.
TEST(Program, WitnessHelpSummaryAndFull) {
  const ProgramRun summary = run_runner({"witness", "-h"});
  EXPECT_EQ(summary.exit_status, 0);
  EXPECT_TRUE(contains(summary.out, "      --backend <BACKEND>  Witness generation backend: cpp (default) or node "
                                    "[default: cpp] [possible values: cpp, node]\n"))
      << summary.out;
  EXPECT_TRUE(contains(summary.out, "  -h, --help               Print help (see more with '--help')\n"));
  EXPECT_FALSE(contains(summary.out, "Use Node.js"));

  const ProgramRun full = run_runner({"witness", "--help"});
  EXPECT_EQ(full.exit_status, 0);
  for (const char* line : {
           "      --input <PATH>\n",
           "      --output <PATH>\n",
           "      --backend <BACKEND>\n          Witness generation backend: cpp (default) or node\n",
           "          - cpp:  Use the compiled C++ binary (faster, requires `make` during compile)\n"
           "          - node: Use Node.js with the WASM module\n",
           "          [default: cpp]\n",
           "  -h, --help\n          Print help (see a summary with '-h')\n",
       }) {
    EXPECT_TRUE(contains(full.out, line)) << line << "\nin:\n" << full.out;
  }
  EXPECT_EQ(run_runner({"help", "witness"}).out, full.out);
}

// After `help` every word is a topic: words that elsewhere ask for help or end the
// options name no subcommand there.
TEST(Program, HelpTakesHelpFlagsAndMarkerAsTopics) {
  const std::vector<std::string> cases[] = {
      {"help", "-h"}, {"help", "--help"}, {"help", "check", "-h"}, {"help", "--"}, {"help", "check", "--"},
  };
  for (const auto& args : cases) {
    std::string shown;
    for (const std::string& word : args) shown += " " + word;
    const ProgramRun run = run_runner(args);
    EXPECT_EQ(run.exit_status, 2) << shown;
    EXPECT_EQ(run.out, "") << shown;
    EXPECT_EQ(run.err, "error: unrecognized subcommand '" + args.back() + "'\n\n" +
                           "Usage: quarnel-circuit-runner help [COMMAND]\n\n" +
                           "For more information, try '--help'.\n")
        << shown;
  }
}

struct Rejected {
  std::vector<std::string> args;
  std::string names;  // part of the message on standard error
};

TEST(Program, RejectedCommandLines) {
  const Rejected cases[] = {
      {{"--dry-run"}, "error: 'quarnel-circuit-runner' requires a subcommand but one was not provided\n"
                      "  [subcommands: sample-input, check, compile, prove, verify, setup, witness, generate-key, "
                      "package-circuit, help]\n"},
      {{"frobnicate"}, "error: unrecognized subcommand 'frobnicate'\n"},
      {{"Check"}, "error: unrecognized subcommand 'Check'\n"},
      {{"help", "nope"}, "error: unrecognized subcommand 'nope'\n"},
      {{"frobnicate", "--workspace"}, "error: unrecognized subcommand 'frobnicate'\n"},
      {{"check", "--bogus", "--help"}, "error: unexpected argument '--bogus' found\n"},
      {{"help", "++", "--workspace="}, "error: unexpected argument '++' found\n"},
      {{"check", "--dry-run"}, "error: unexpected argument '--dry-run' found\n"},
      {{"--output", "x", "compile"}, "error: unexpected argument '--output' found\n"},
      {{"--bogus", "check"}, "error: unexpected argument '--bogus' found\n"},
      {{"compile", "--version"}, "error: unexpected argument '--version' found\n"},
      {{"check", "stray"}, "error: unexpected argument 'stray' found\n"},
      {{"check", "--", "--dry-run"}, "error: unexpected argument '--dry-run' found\n"},
      {{"check", "++"}, "error: unexpected argument '++' found\n"},
      {{"--workspace"}, "error: a value is required for '--workspace <PATH>' but none was supplied\n"},
      {{"prove", "--output", "--zkey", "k"},
       "error: a value is required for '--output <OUTPUT>' but none was supplied\n"},
      {{"compile", "--output", "-x"}, "error: a value is required for '--output <OUTPUT>' but none was supplied\n"},
      {{"--workspace", "", "check"}, "error: a value is required for '--workspace <PATH>' but none was supplied\n"},
      {{"--workspace=", "check"}, "error: a value is required for '--workspace <PATH>' but none was supplied\n"},
      {{"setup", "--ptau", ""}, "error: a value is required for '--ptau <PTAU>' but none was supplied\n"},
      {{"setup", "--contributor", "\xff"}, "error: invalid value '\xEF\xBF\xBD' for '--contributor <CONTRIBUTOR>': "
                                           "not valid UTF-8\n"},
      {{"verify", "--backend", "rapid\xffsnark"}, "for '--backend <BACKEND>': not valid UTF-8\n"},
      {{"sample-input", "--backend", "Rust"}, "error: invalid value 'Rust' for '--backend <BACKEND>'\n"
                                              "  [possible values: rust, python]\n"},
      {{"verify", "--backend=ark"}, "error: invalid value 'ark' for '--backend <BACKEND>'\n"
                                    "  [possible values: rapidsnark, arkworks]\n"},
      {{"witness", "--backend", "NODE"}, "  [possible values: cpp, node]\n"},
      {{"--dry-run", "--dry-run", "check"}, "error: the argument '--dry-run' cannot be used multiple times\n"},
      {{"--workspace", "w", "--workspace", "w", "check"},
       "error: the argument '--workspace <PATH>' cannot be used multiple times\n"},
      {{"compile", "--output", "a", "--output=b"},
       "error: the argument '--output <OUTPUT>' cannot be used multiple times\n"},
      {{"setup", "--force", "--force"}, "error: the argument '--force' cannot be used multiple times\n"},
      {{"setup", "--force=yes"}, "error: unexpected value 'yes' for '--force' found; no more were expected\n"},
      // Help and version are flags as well, at either level.
      {{"--help=foo"}, "error: unexpected value 'foo' for '--help' found; no more were expected\n\n"
                       "Usage: quarnel-circuit-runner [OPTIONS] <COMMAND>\n"},
      {{"--version=1"}, "error: unexpected value '1' for '--version' found; no more were expected\n\n"
                        "Usage: quarnel-circuit-runner [OPTIONS] <COMMAND>\n"},
      {{"--help=", "check"}, "error: unexpected value '' for '--help' found; no more were expected\n"},
      {{"--version=2.0.0", "--help"}, "error: unexpected value '2.0.0' for '--version' found; no more were expected\n"},
      {{"check", "--help=false"}, "error: unexpected value 'false' for '--help' found; no more were expected\n\n"
                                  "Usage: quarnel-circuit-runner check\n"},
      {{"witness", "--help=full"}, "error: unexpected value 'full' for '--help' found; no more were expected\n\n"
                                   "Usage: quarnel-circuit-runner witness [OPTIONS]\n"},
      {{"help", "--help=x"}, "error: unexpected value 'x' for '--help' found; no more were expected\n\n"
                             "Usage: quarnel-circuit-runner help [COMMAND]\n"},
  };
  TempDir work;
  for (const Rejected& test : cases) {
    const ProgramRun run = run_runner(test.args, in_directory(work));
    const std::string shown = test.args.empty() ? "" : test.args.front() + " ...";
    EXPECT_EQ(run.exit_status, 2) << shown << "\n" << run.err;
    EXPECT_EQ(run.out, "") << shown;
    EXPECT_TRUE(contains(run.err, test.names)) << shown << "\n" << run.err;
    EXPECT_TRUE(run.err.ends_with("\nFor more information, try '--help'.\n")) << shown << "\n" << run.err;
  }
  EXPECT_TRUE(std::filesystem::is_empty(work.path()));
}

// Values the parser accepts reach the operation: whatever it then says, it is not a
// usage error.
TEST(Program, AcceptedCommandLinesReachTheOperation) {
  const std::vector<std::string> cases[] = {
      {"--dry-run", "setup", "--contributor", ""},
      {"--dry-run", "generate-key", "--contributor="},
      {"--dry-run", "package-circuit", "--source-commit", ""},
      {"--dry-run", "--workspace", "\xff", "compile", "--output=-out"},
  };
  TempDir work;
  for (const auto& args : cases) {
    const ProgramRun run = run_runner(args, in_directory(work));
    EXPECT_NE(run.exit_status, 2) << args[1] << "\n" << run.err;
    EXPECT_FALSE(contains(run.err, "For more information")) << args[1] << "\n" << run.err;
  }
}

// An operation's error is reported as it stands, with no result event before it.
TEST(Program, OperationErrorIsReportedWithStatus1) {
  TempDir work;
  const ProgramRun run =
      run_runner({"verify", "--public", (work / "missing/public.json").string()}, in_directory(work));
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(run.err.starts_with("Error: ")) << run.err;
  EXPECT_TRUE(run.err.ends_with("\n"));
}

// Log lines are styled unless NO_COLOR holds a non-empty value that is valid UTF-8,
// whether or not standard output is a terminal (here it is a file).
TEST(Program, LogStylingFollowsNoColor) {
  struct Case {
    std::optional<std::string> no_color;
    bool styled;
  };
  const Case cases[] = {{std::nullopt, true}, {"", true}, {"\xff", true}, {"1", false}, {" ", false}};
  TempDir work;
  for (const Case& c : cases) {
    ProgramOptions options = in_directory(work);
    options.env["NO_COLOR"] = c.no_color;
    const ProgramRun run = run_runner({"--dry-run", "sample-input"}, options);
    const std::string shown = c.no_color ? "NO_COLOR=\"" + *c.no_color + "\"" : "NO_COLOR unset";
    EXPECT_EQ(run.exit_status, 0) << shown;
    EXPECT_EQ(contains(run.out, "\x1b[32m INFO\x1b[0m sample input and metadata generated "
                                "\x1b[3minput_path\x1b[0m\x1b[2m=\x1b[0m"),
              c.styled)
        << shown << "\n" << run.out;
    EXPECT_EQ(contains(run.out, "\x1b"), c.styled) << shown << "\n" << run.out;
  }
}

// Runs the binary with `args` through /bin/sh, whose redirections prepare its streams.
ProgramRun run_through_shell(const std::string& redirections, const std::vector<std::string>& args,
                             ProgramOptions options = {}) {
  std::vector<std::string> argv{"/bin/sh", "-c", "exec \"$0\" \"$@\" " + redirections, runner_binary().string()};
  argv.insert(argv.end(), args.begin(), args.end());
  options.env["NO_COLOR"] = "1";
  return run_program(argv, options);
}

TEST(Program, ClosedStandardStreamsAtStart) {
  EXPECT_EQ(run_through_shell(">&-", {"--help"}).exit_status, 0);
  EXPECT_EQ(run_through_shell("<&- >&-", {"--version"}).exit_status, 0);

  // Its log lines go to /dev/null: nothing failed, so nothing is reported.
  TempDir work;
  const ProgramRun logged = run_through_shell(">&-", {"--dry-run", "sample-input"}, in_directory(work));
  EXPECT_EQ(logged.exit_status, 0);
  EXPECT_EQ(logged.err, "");

  const ProgramRun failed = run_through_shell(">&-", {"verify", "--public", "/nonexistent/public.json"});
  EXPECT_EQ(failed.exit_status, 1);
  EXPECT_TRUE(failed.err.starts_with("Error: ")) << failed.err;

  const ProgramRun rejected = run_through_shell("2>&-", {"--bogus"});
  EXPECT_EQ(rejected.exit_status, 2);
  EXPECT_EQ(rejected.err, "");
}

// Standard output is a pipe whose reader is gone: the write fails, the process lives
// on and ends with the status of the run. Standard error is captured.
ProgramRun run_with_broken_stdout(const std::vector<std::string>& args, const TempDir& work) {
  ProgramRun run;
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return run;
  ::close(pipe_ends[0]);
  const std::string err_path = (work / "stderr").string();
  std::vector<std::string> argv{runner_binary().string()};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  for (std::string& arg : argv) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    std::signal(SIGPIPE, SIG_DFL);
    ::dup2(pipe_ends[1], STDOUT_FILENO);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(err, STDERR_FILENO);
    if (::chdir(work.path().c_str()) != 0) ::_exit(126);
    ::execv(pointers[0], pointers.data());
    ::_exit(127);
  }
  ::close(pipe_ends[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
  }
  run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.err = quarnel_testing::read_file(err_path);
  return run;
}

TEST(Program, BrokenPipeOnStandardOutput) {
  TempDir work;
  EXPECT_EQ(run_with_broken_stdout({"--help"}, work).exit_status, 0);
  EXPECT_EQ(run_with_broken_stdout({"--version"}, work).exit_status, 0);
  EXPECT_EQ(run_with_broken_stdout({"verify", "--public", "/nonexistent/public.json"}, work).exit_status, 1);

  // A dry-run sample input logs two lines; each failed line is reported once.
  const ProgramRun logged = run_with_broken_stdout({"--dry-run", "sample-input"}, work);
  EXPECT_EQ(logged.exit_status, 0);
  const std::string report =
      "quarnel-circuit-runner: failed to write a log line to standard output: Broken pipe (os error 32)\n";
  EXPECT_EQ(logged.err, report + report);
}

// Started with SIGCHLD ignored, the tool would pass that on to its own children: the
// kernel would then reap each program it starts before it could be waited for, and
// every step would fail.
TEST(Program, StartedWithSigchldIgnoredRunsItsPrograms) {
  TinyProject project;
  const std::filesystem::path bin = project.root() / "bin";
  for (const char* program : {"circom", "node", "snarkjs", "make", "g++", "rapidsnark-verify"}) {
    write_script(bin / program, "exit 0\n");
  }
  write_script(bin / "rapidsnark", "echo '{}' > \"$3\"\necho '[]' > \"$4\"\n");
  const std::filesystem::path key = project.root() / "main_final.zkey";
  const std::filesystem::path witness = project.root() / "witness.wtns";
  const std::filesystem::path proofs = project.root() / "proofs";
  write_file(key, "key");
  write_file(witness, "witness");
  const std::vector<std::string> commands[] = {
      {"check"},
      {"prove", "--zkey", key.string(), "--witness", witness.string(), "--output", proofs.string()},
  };
  for (const std::vector<std::string>& args : commands) {
    const ProgramRun run = project.run(
        args, {.env = {{"PATH", quarnel_testing::search_path_with_first(bin)}}, .sigchld_ignored = true});
    EXPECT_EQ(run.exit_status, 0) << args[0] << "\n" << run.err;
    EXPECT_EQ(run.err, "") << args[0];
  }
  EXPECT_TRUE(std::filesystem::exists(proofs / "proof.json"));
}

}  // namespace
