#include "circuit-runner/cli.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "circuit-runner/command_table.hpp"
#include "circuit-runner/styled_text.hpp"

namespace quarnel_circuit_runner {
namespace {

// Inside a test body, `Setup` names GoogleTest's own member.
using SetupRecord = quarnel_circuit_runner::Setup;

std::expected<Cli, ParserExit> parse(std::initializer_list<std::string> words) {
  std::vector<std::string> args{"quarnel-circuit-runner"};
  args.insert(args.end(), words);
  return parse_command_line(args);
}

// The subcommand's record, failing the test when the command line was rejected or
// chose another subcommand.
template <class Kind>
Kind parsed(std::initializer_list<std::string> words) {
  auto cli = parse(words);
  if (!cli) {
    ADD_FAILURE() << "rejected: " << cli.error().text;
    return {};
  }
  if (!std::holds_alternative<Kind>(cli->command)) {
    ADD_FAILURE() << "another subcommand, index " << cli->command.index();
    return {};
  }
  return std::get<Kind>(cli->command);
}

TEST(CommandLine, TopLevelDefaults) {
  auto cli = parse({"check"});
  ASSERT_TRUE(cli) << cli.error().text;
  EXPECT_EQ(cli->workspace, "target/circuit/sample");
  EXPECT_EQ(cli->templates, "circom/templates");
  EXPECT_EQ(cli->artifacts, "artifacts");
  EXPECT_FALSE(cli->dry_run);
  EXPECT_TRUE(std::holds_alternative<Check>(cli->command));
}

TEST(CommandLine, TopLevelOptionsBeforeTheSubcommand) {
  auto cli = parse({"--dry-run", "--artifacts=/abs/art", "--workspace", "ws", "--templates", "../t", "compile"});
  ASSERT_TRUE(cli) << cli.error().text;
  EXPECT_TRUE(cli->dry_run);
  EXPECT_EQ(cli->workspace, "ws");
  EXPECT_EQ(cli->templates, "../t");
  EXPECT_EQ(cli->artifacts, "/abs/art");
  ASSERT_TRUE(std::holds_alternative<Compile>(cli->command));
  EXPECT_FALSE(std::get<Compile>(cli->command).output);
}

// The variants stand in the order of the table, and every subcommand parses with its
// defaults alone.
TEST(CommandLine, EverySubcommandInTableOrder) {
  const auto specs = subcommand_specs();
  ASSERT_EQ(specs.size(), std::variant_size_v<CommandKind>);
  for (std::size_t index = 0; index < specs.size(); ++index) {
    auto cli = parse({std::string(specs[index].name)});
    ASSERT_TRUE(cli) << specs[index].name << ": " << cli.error().text;
    EXPECT_EQ(cli->command.index(), index) << specs[index].name;
  }
}

TEST(CommandLine, EnumeratedValues) {
  EXPECT_EQ(parsed<SampleInput>({"sample-input"}).backend, InputBackend::Rust);
  EXPECT_EQ(parsed<SampleInput>({"sample-input", "--backend", "python"}).backend, InputBackend::Python);
  EXPECT_EQ(parsed<Verify>({"verify"}).backend, VerifyBackend::Rapidsnark);
  EXPECT_EQ(parsed<Verify>({"verify", "--backend=arkworks"}).backend, VerifyBackend::Arkworks);
  EXPECT_EQ(parsed<Witness>({"witness"}).backend, commands::WitnessBackend::Cpp);
  EXPECT_EQ(parsed<Witness>({"witness", "--backend", "node"}).backend, commands::WitnessBackend::Node);
}

TEST(CommandLine, OptionalPathsAbsentUnlessGiven) {
  const Verify verify = parsed<Verify>({"verify"});
  EXPECT_FALSE(verify.verification_key);
  EXPECT_FALSE(verify.public_inputs);
  EXPECT_FALSE(verify.proof);

  const Verify given =
      parsed<Verify>({"verify", "--proof", "p.json", "--public", "pub.json", "--verification-key", "vk"});
  EXPECT_EQ(given.proof, std::filesystem::path("p.json"));
  EXPECT_EQ(given.public_inputs, std::filesystem::path("pub.json"));
  EXPECT_EQ(given.verification_key, std::filesystem::path("vk"));

  const Witness witness = parsed<Witness>({"witness", "--input", "in.json"});
  EXPECT_EQ(witness.input, std::filesystem::path("in.json"));
  EXPECT_FALSE(witness.output);

  const Prove prove = parsed<Prove>({"prove", "--witness", "w.wtns", "--zkey", "k.zkey", "--output", "out"});
  EXPECT_EQ(prove.zkey, std::filesystem::path("k.zkey"));
  EXPECT_EQ(prove.witness, std::filesystem::path("w.wtns"));
  EXPECT_EQ(prove.output, std::filesystem::path("out"));
}

TEST(CommandLine, PackageCircuitDefaultsAndEmptySourceCommit) {
  const PackageCircuit defaults = parsed<PackageCircuit>({"package-circuit"});
  EXPECT_EQ(defaults.output, "dist");
  EXPECT_EQ(defaults.version_file, "circom/VERSION");
  EXPECT_FALSE(defaults.source_commit);
  EXPECT_FALSE(defaults.allow_dirty);

  const PackageCircuit given = parsed<PackageCircuit>({"package-circuit", "--source-commit", "", "--allow-dirty"});
  EXPECT_EQ(given.source_commit, std::optional<std::string>(""));
  EXPECT_TRUE(given.allow_dirty);
  EXPECT_EQ(parsed<PackageCircuit>({"package-circuit", "--source-commit="}).source_commit,
            std::optional<std::string>(""));
}

TEST(CommandLine, SetupAndGenerateKeyValues) {
  const SetupRecord defaults = parsed<SetupRecord>({"setup"});
  EXPECT_FALSE(defaults.ptau);
  EXPECT_FALSE(defaults.contributor);
  EXPECT_FALSE(defaults.force);

  const SetupRecord given = parsed<SetupRecord>({"setup", "--contributor", "", "--force", "--ptau", "p.ptau"});
  EXPECT_EQ(given.contributor, std::optional<std::string>(""));
  EXPECT_TRUE(given.force);
  EXPECT_EQ(given.ptau, std::filesystem::path("p.ptau"));

  const GenerateKey keys = parsed<GenerateKey>({"generate-key", "--contributor=Ada Lovelace"});
  EXPECT_EQ(keys.contributor, std::optional<std::string>("Ada Lovelace"));
  EXPECT_FALSE(keys.ptau);
}

// Values arrive exactly as typed, whatever they hold.
TEST(CommandLine, ValuesArriveAsTyped) {
  EXPECT_EQ(parsed<SetupRecord>({"setup", "--contributor", "[a,b]"}).contributor,
            std::optional<std::string>("[a,b]"));
  EXPECT_EQ(parsed<Compile>({"compile", "--output", "a,b"}).output, std::filesystem::path("a,b"));
  EXPECT_EQ(parsed<Compile>({"compile", "--output=-x"}).output, std::filesystem::path("-x"));
  EXPECT_EQ(parsed<Compile>({"compile", "--output", "-"}).output, std::filesystem::path("-"));
  EXPECT_EQ(parsed<Compile>({"compile", "--output=a=b"}).output, std::filesystem::path("a=b"));
  EXPECT_EQ(parsed<Compile>({"compile", "--output", "\"quoted\""}).output, std::filesystem::path("\"quoted\""));
  EXPECT_EQ(parsed<Compile>({"compile", "--output", "\xff\xfe"}).output, std::filesystem::path("\xff\xfe"));

  // A value that names a subcommand is still the option's value.
  auto cli = parse({"--workspace", "check", "compile", "--output", "verify"});
  ASSERT_TRUE(cli) << cli.error().text;
  EXPECT_EQ(cli->workspace, "check");
  EXPECT_EQ(std::get<Compile>(cli->command).output, std::filesystem::path("verify"));
}

TEST(CommandLine, HelpAndVersionAreAnswersNotRuns) {
  struct Case {
    std::initializer_list<std::string> words;
    std::string start;
  };
  const Case cases[] = {
      {{"--version"}, "quarnel-circuit-runner 2.0.0\n"},
      {{"-V"}, "quarnel-circuit-runner 2.0.0\n"},
      {{"--help"}, "CLI helper for Circom compilation and rapidsnark calls\n"},
      {{"-h", "check"}, "CLI helper for Circom compilation and rapidsnark calls\n"},
      {{"help"}, "CLI helper for Circom compilation and rapidsnark calls\n"},
      {{"check", "--help"}, "Check external dependencies (circom/rapidsnark/etc.)\n"},
      {{"help", "setup"}, "Run Groth16 setup to produce proving/verification keys\n"},
      {{"help", "help"}, "Print this message or the help of the given subcommand(s)\n"},
  };
  for (const Case& test : cases) {
    auto cli = parse(test.words);
    ASSERT_FALSE(cli) << *test.words.begin();
    EXPECT_EQ(cli.error().status, 0);
    EXPECT_EQ(cli.error().stream, ParserExit::Stream::out);
    EXPECT_TRUE(cli.error().text.starts_with(test.start)) << cli.error().text;
  }
}

// The arguments are read from left to right, and the first help request, version
// request or fault met is the answer, whatever follows it.
TEST(CommandLine, FirstHelpVersionOrFaultDecides) {
  struct Case {
    std::initializer_list<std::string> words;
    ParserExit::Stream stream;
    int status;
    std::string part;  // of the text
  };
  const auto out = ParserExit::Stream::out;
  const auto err = ParserExit::Stream::err;
  const std::string program_help = "CLI helper for Circom compilation and rapidsnark calls\n";
  const std::string check_help = "Usage: quarnel-circuit-runner check\n";
  const std::string version = "quarnel-circuit-runner 2.0.0\n";
  const std::string twice = "error: the argument '--dry-run' cannot be used multiple times\n";
  const std::string no_path = "error: a value is required for '--workspace <PATH>' but none was supplied\n";
  const Case cases[] = {
      {{"--dry-run", "--dry-run", "--help"}, err, 2, twice},
      {{"--help", "--dry-run", "--dry-run"}, out, 0, program_help},
      {{"sample-input", "--backend", "Rust", "--help"}, err, 2,
       "error: invalid value 'Rust' for '--backend <BACKEND>'\n  [possible values: rust, python]\n"},
      {{"sample-input", "--backend", "Rust", "-h"}, err, 2, "error: invalid value 'Rust'"},
      {{"setup", "--contributor", "\xff", "--help"}, err, 2, "not valid UTF-8\n"},
      {{"--workspace=", "check", "--help"}, err, 2, no_path},
      {{"--workspace", "", "-V"}, err, 2, no_path},
      {{"--version", "--help"}, out, 0, version},
      {{"-V", "-h"}, out, 0, version},
      {{"--help", "--version"}, out, 0, program_help},
      // Letters run together are read in order as well.
      {{"-hV"}, out, 0, program_help},
      {{"-Vh"}, out, 0, version},
      {{"-hx"}, out, 0, program_help},
      {{"-xh"}, err, 2, "error: unexpected argument '-xh' found\n"},
      // Help is that of the level where it is asked for, at the depth asked for first.
      {{"--help", "check", "--bogus"}, out, 0, program_help},
      {{"check", "--help", "--bogus"}, out, 0, check_help},
      {{"--dry-run", "check", "-h", "--dry-run"}, out, 0, check_help},
      {{"witness", "--help", "-h"}, out, 0, "          - node: Use Node.js with the WASM module\n"},
      // Two faults: the one whose argument comes first.
      {{"--workspace=", "--workspace=w", "check"}, err, 2, no_path},
      {{"--workspace=w", "--workspace=", "check"}, err, 2,
       "error: the argument '--workspace <PATH>' cannot be used multiple times\n"},
      {{"--artifacts=", "--dry-run", "--dry-run", "check"}, err, 2,
       "error: a value is required for '--artifacts <PATH>' but none was supplied\n"},
      {{"--dry-run", "--dry-run", "--artifacts=", "check"}, err, 2, twice},
      {{"compile", "--output=", "--output=o"}, err, 2,
       "error: a value is required for '--output <OUTPUT>' but none was supplied\n"},
      // The topic of `help` is checked where it stands.
      {{"help", "nope", "-h"}, err, 2, "error: unrecognized subcommand 'nope'\n"},
      {{"help", "nope", "extra"}, err, 2, "error: unrecognized subcommand 'nope'\n"},
      // After `help`, what would ask for help or end the options is a topic as well.
      {{"help", "check", "-h"}, err, 2, "error: unrecognized subcommand '-h'\n"},
      {{"help", "-hV"}, err, 2, "error: unrecognized subcommand '-hV'\n"},
      {{"help", "--", "check"}, err, 2, "error: unrecognized subcommand '--'\n"},
      {{"help", "nope", "--help"}, err, 2, "error: unrecognized subcommand 'nope'\n"},
      {{"help", "check", "compile"}, err, 2, "error: unexpected argument 'compile' found\n"},
  };
  for (const Case& test : cases) {
    std::string shown;
    for (const std::string& word : test.words) shown += " " + word;
    auto cli = parse(test.words);
    ASSERT_FALSE(cli) << shown;
    EXPECT_EQ(cli.error().stream, test.stream) << shown;
    EXPECT_EQ(cli.error().status, test.status) << shown;
    const std::string text = render_styled_text(cli.error().text, false);
    EXPECT_TRUE(text.find(test.part) != std::string::npos) << shown << "\n" << text;
  }
}

}  // namespace
}  // namespace quarnel_circuit_runner
