#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "circuit-runner/backends.hpp"

// The parsed command line. Paths are taken unchanged from the arguments (relative
// stays relative, nothing is looked up); texts are valid UTF-8 and may be empty.
namespace quarnel_circuit_runner {

struct SampleInput {
  InputBackend backend{};
};

struct Check {};

struct Compile {
  std::optional<std::filesystem::path> output;
};

struct Prove {
  std::optional<std::filesystem::path> zkey;
  std::optional<std::filesystem::path> witness;
  std::optional<std::filesystem::path> output;
};

struct Verify {
  std::optional<std::filesystem::path> verification_key;
  std::optional<std::filesystem::path> public_inputs;  // --public
  std::optional<std::filesystem::path> proof;
  VerifyBackend backend{};
};

struct Setup {
  std::optional<std::filesystem::path> ptau;
  std::optional<std::string> contributor;
  bool force = false;
};

struct Witness {
  std::optional<std::filesystem::path> input;
  std::optional<std::filesystem::path> output;
  commands::WitnessBackend backend{};
};

struct GenerateKey {
  std::optional<std::filesystem::path> ptau;
  std::optional<std::string> contributor;
};

struct PackageCircuit {
  std::filesystem::path output;
  std::filesystem::path version_file;
  std::optional<std::string> source_commit;
  bool allow_dirty = false;
};

// One alternative per subcommand, in the order of the command table.
using CommandKind =
    std::variant<SampleInput, Check, Compile, Prove, Verify, Setup, Witness, GenerateKey, PackageCircuit>;

struct Cli {
  std::filesystem::path workspace;
  std::filesystem::path templates;
  std::filesystem::path artifacts;
  bool dry_run = false;
  CommandKind command;
};

// What the parser prints instead of returning a command line (help, version, a
// rejected command line), where it goes and the exit status that follows. The text
// has its styled spans marked: render_styled_text (styled_text.hpp) makes it printable.
struct ParserExit {
  enum class Stream { out, err };
  std::string text;
  Stream stream;
  int status;
};

// Parses the process's arguments, the first being the program's own path.
std::expected<Cli, ParserExit> parse_command_line(std::span<const std::string> args);

}  // namespace quarnel_circuit_runner
