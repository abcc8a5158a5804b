#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "circuit-runner/snark_files/circuit_keys.hpp"
#include "common/error.hpp"

namespace quarnel_circuit_runner {

// What the command that makes keys for the circuit now compiled needs: the templates
// and the artifacts tree of this run, and the powers-of-tau file when this run knows it.
struct KeyRemake {
  std::filesystem::path templates;
  std::filesystem::path artifacts;
  std::optional<std::filesystem::path> ptau;
};

// Keys are trusted by their presence, and a ceremony's keys may be published, so they
// are never replaced unasked. A compile after the ceremony leaves a constraint file
// newer than the proving key, which then most likely belongs to another circuit: that
// is worth a WARN line naming both files and the way out, a `setup --force` that can
// be run as it stands from any directory.
void warn_if_key_predates_circuit(const std::filesystem::path& proving_key, const std::filesystem::path& constraints,
                                  const KeyRemake& remake);

// A setup that skips trusts the compiled circuit by its presence. A file in the
// templates directory that is newer than the constraint file was most likely changed
// after the compile: that is worth a WARN line naming both files and the command that
// compiles the circuit again and makes its keys.
void warn_if_templates_postdate_circuit(const std::filesystem::path& constraints, const KeyRemake& remake);

// Whether `keys` were made for the circuit compiled in `constraints`
// (snark_files::require_keys_of_circuit). Whole keys of another circuit must not be
// taken for its keys: proving with them fails or makes proofs that do not verify. The
// error names both keys, the circuit and the setup command that makes keys for it,
// with the mismatch as its cause; a constraint file that cannot be read is its own
// error.
quarnel_common::Result<void> require_keys_of_compiled_circuit(const snark_files::KeyPair& keys,
                                                              const std::filesystem::path& constraints,
                                                              const KeyRemake& remake);

// The setup command that compiles the circuit and makes keys for it, with `remake`'s
// options, as one line that sh runs as it stands from any directory.
std::string remake_command(const KeyRemake& remake);

}  // namespace quarnel_circuit_runner
