#pragma once

#include <filesystem>

namespace quarnel_circuit_runner {

// Keys are trusted by their presence, and a ceremony's keys may be published, so they
// are never replaced unasked. A compile after the ceremony leaves a constraint file
// newer than the proving key, which then most likely belongs to another circuit: that
// is worth a WARN line naming both files and the way out, `setup --force`.
void warn_if_key_predates_circuit(const std::filesystem::path& proving_key, const std::filesystem::path& constraints);

}  // namespace quarnel_circuit_runner
