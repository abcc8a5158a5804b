#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "circuit-runner/backends.hpp"
#include "common/log.hpp"

// The one INFO event that ends a successful run, built from what the operation
// returned. `check` and `verify` have none: their own events say everything.
namespace quarnel_circuit_runner {

struct ResultEvent {
  std::string message;  // empty: the event begins with its first field
  std::vector<quarnel_common::log::Field> fields;
};

ResultEvent sample_input_event(const std::filesystem::path& input, const std::filesystem::path& metadata,
                               InputBackend backend);
ResultEvent compile_event(const std::filesystem::path& output);
ResultEvent prove_event(const std::filesystem::path& proof, const std::filesystem::path& public_inputs);
ResultEvent setup_event(const std::filesystem::path& proving_key, const std::filesystem::path& verification_key);
ResultEvent witness_event(const std::filesystem::path& witness);
ResultEvent generate_key_event(const std::filesystem::path& proving_key,
                               const std::filesystem::path& verification_key);
ResultEvent package_event(const std::filesystem::path& archive);

void write_info(const ResultEvent& event);

}  // namespace quarnel_circuit_runner
