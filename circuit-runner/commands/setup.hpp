#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "circuit-runner/commands/ceremony_files.hpp"
#include "circuit-runner/commands/program_step.hpp"
#include "common/error.hpp"
#include "shared/layouts.hpp"

namespace quarnel_circuit_runner::commands {

// The full key setup: artifacts tree, powers-of-tau file (downloaded when missing),
// compile, key ceremony; finished keys of the compiled circuit are left alone unless
// `force`, and then no powers-of-tau file is needed. Everything that can be known to
// fail (the programs, main.circom, the powers-of-tau file, the ceremony's settings) is
// checked before anything is started; the circuit and the keys are then made aside and
// published together once both are whole, so that until then the earlier ones stay as
// they were, whatever ends the run.
quarnel_common::Result<SetupKeys> setup(const quarnel_shared::CircuitWorkspace& workspace,
                                        const quarnel_shared::ArtifactsLayout& layout,
                                        const std::optional<std::filesystem::path>& ptau,
                                        const std::optional<std::string>& contributor, bool force, bool execute);

// Regenerates the keys from an already compiled circuit; never downloads.
quarnel_common::Result<SetupKeys> generate_keys(const quarnel_shared::ArtifactsLayout& layout,
                                                const std::optional<std::filesystem::path>& ptau,
                                                const std::optional<std::string>& contributor, bool execute);

// Where a run takes its powers-of-tau file from, and whether it downloads it first.
struct PtauSource {
  std::filesystem::path file;
  bool download = false;
};

// The powers-of-tau file to use: `ptau` when given (it must exist), else
// ppot_0080_21.ptau in `setup_dir`. A missing default is to be downloaded when
// `allow_download` holds and `execute` is true, which needs curl on PATH; otherwise
// it is an error. Nothing is downloaded here.
quarnel_common::Result<PtauSource> locate_ptau(const std::filesystem::path& setup_dir,
                                               const std::optional<std::filesystem::path>& ptau, bool execute,
                                               bool allow_download);

// Fetches `url` into `destination` with curl. curl writes under a temporary name beside
// it, which takes the destination's place only once curl reports a complete transfer
// and the file is non-empty and passes `check_whole`; otherwise it goes, and whatever
// stood at the destination stays.
quarnel_common::Result<void> download_from_url(std::string_view url, const std::filesystem::path& destination,
                                               WholeCheck check_whole, bool execute);

}  // namespace quarnel_circuit_runner::commands
