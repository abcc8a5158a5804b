#include "circuit-runner/command_table.hpp"

#include <algorithm>
#include <array>

#include "circuit-runner/backends.hpp"

namespace quarnel_circuit_runner {

namespace {

// The names and help texts of an enumeration's rows, in their order.
template <const auto& rows>
constexpr auto possible_values = [] {
  std::array<PossibleValue, std::size(rows)> values;
  std::ranges::transform(rows, values.begin(), [](const auto& row) { return PossibleValue{row.name, row.help}; });
  return values;
}();

constexpr OptionSpec top_level[] = {
    {"--workspace", ValueKind::path, "PATH", "Circom workspace directory (default `target/circuit/sample`)",
     "target/circuit/sample"},
    {"--templates", ValueKind::path, "PATH", "Circom templates directory (default `circom/templates`)",
     "circom/templates"},
    {"--artifacts", ValueKind::path, "PATH", "Artifacts directory containing ptau/zkey/verification key",
     "artifacts"},
    {"--dry-run", ValueKind::flag, "", "Print commands without executing", ""},
};

// Each enumerated option's default is the name of its first row, so it always
// parses back to the first enumerator.
constexpr OptionSpec sample_input_options[] = {
    {"--backend", ValueKind::choice, "BACKEND", "", input_backend_values[0].name,
     possible_values<input_backend_values>},
};

constexpr OptionSpec compile_options[] = {
    {"--output", ValueKind::path, "OUTPUT", "Output directory (defaults to `artifacts/circuits/main`)", ""},
};

constexpr OptionSpec prove_options[] = {
    {"--zkey", ValueKind::path, "ZKEY", "", ""},
    {"--witness", ValueKind::path, "WITNESS", "", ""},
    {"--output", ValueKind::path, "OUTPUT", "", ""},
};

constexpr OptionSpec verify_options[] = {
    {"--verification-key", ValueKind::path, "VERIFICATION_KEY", "", ""},
    {"--public", ValueKind::path, "PUBLIC", "", ""},
    {"--proof", ValueKind::path, "PROOF", "", ""},
    {"--backend", ValueKind::choice, "BACKEND", "", verify_backend_values[0].name,
     possible_values<verify_backend_values>},
};

constexpr OptionSpec setup_options[] = {
    {"--ptau", ValueKind::path, "PTAU", "", ""},
    {"--contributor", ValueKind::text, "CONTRIBUTOR", "", ""},
    {"--force", ValueKind::flag, "", "Overwrite existing zkey/verification key", ""},
};

constexpr OptionSpec witness_options[] = {
    {"--input", ValueKind::path, "PATH", "", ""},
    {"--output", ValueKind::path, "PATH", "", ""},
    {"--backend", ValueKind::choice, "BACKEND", "Witness generation backend: cpp (default) or node",
     commands::witness_backend_values[0].name, possible_values<commands::witness_backend_values>},
};

constexpr OptionSpec generate_key_options[] = {
    {"--ptau", ValueKind::path, "PTAU", "", ""},
    {"--contributor", ValueKind::text, "CONTRIBUTOR", "", ""},
};

constexpr OptionSpec package_circuit_options[] = {
    {"--output", ValueKind::path, "PATH", "Output directory for the archive, manifest.json, and .sha256 file", "dist"},
    {"--version-file", ValueKind::path, "PATH", "Circuit version file", "circom/VERSION"},
    {"--source-commit", ValueKind::text, "SOURCE_COMMIT",
     "Override the recorded source commit (default: `git rev-parse HEAD`)", ""},
    {"--allow-dirty", ValueKind::flag, "", "Package despite uncommitted changes in the working tree", ""},
};

constexpr SubcommandSpec subcommands[] = {
    {"sample-input", "Generate sample input and metadata for the circuit workspace", sample_input_options},
    {"check", "Check external dependencies (circom/rapidsnark/etc.)", {}},
    {"compile", "Compile the main circuit (default output `artifacts/circuits/main`)", compile_options},
    {"prove", "Use rapidsnark to generate a proof (defaults to workspace outputs)", prove_options},
    {"verify", "Verify proofs with rapidsnark-verify", verify_options},
    {"setup", "Run Groth16 setup to produce proving/verification keys", setup_options},
    {"witness", "Generate the witness (defaults to C++ backend, inputs/input.json)", witness_options},
    {"generate-key", "Regenerate Groth16 proving/verification keys without downloading PTAU", generate_key_options},
    {"package-circuit",
     "Package ceremony artifacts into a circuit-v* release archive + manifest (run offline on the ceremony machine; "
     "the release is uploaded manually)",
     package_circuit_options},
};

}  // namespace

std::span<const OptionSpec> top_level_options() { return top_level; }
std::span<const SubcommandSpec> subcommand_specs() { return subcommands; }

const SubcommandSpec* find_subcommand(std::string_view name) {
  auto found = std::ranges::find(subcommands, name, &SubcommandSpec::name);
  return found == std::end(subcommands) ? nullptr : &*found;
}

const OptionSpec* find_option(std::span<const OptionSpec> options, std::string_view name) {
  auto found = std::ranges::find(options, name, &OptionSpec::name);
  return found == options.end() ? nullptr : &*found;
}

}  // namespace quarnel_circuit_runner
