#pragma once

#include <filesystem>
#include <optional>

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

}  // namespace quarnel_circuit_runner
