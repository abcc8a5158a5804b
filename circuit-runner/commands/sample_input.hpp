#pragma once

#include <filesystem>
#include <string_view>

#include "common/error.hpp"
#include "shared/layouts.hpp"

namespace quarnel_circuit_runner::commands {

// The subject identifier of the sample token, in place of the e-mail digest.
inline constexpr std::string_view sample_subject_id =
    "4121078757197182793134541210787571971827931345412107875719718279";

// The two files of a sample input, in the workspace's inputs.
struct SampleInputFiles {
  std::filesystem::path input;     // input.json
  std::filesystem::path metadata;  // metadata.json
};

// Writes input.json and metadata.json.
quarnel_common::Result<SampleInputFiles> generate_sample_input_rust(const quarnel_shared::CircuitWorkspace& workspace,
                                                                    bool execute);

// As above, with input.json written by the circuit tooling's own generator, which
// must leave it non-empty: else, or when it fails, no input.json stays.
quarnel_common::Result<SampleInputFiles> generate_sample_input_python(
    const quarnel_shared::CircuitWorkspace& workspace, bool execute);

}  // namespace quarnel_circuit_runner::commands
