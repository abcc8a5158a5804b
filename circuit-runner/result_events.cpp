#include "circuit-runner/result_events.hpp"

namespace quarnel_circuit_runner {

namespace log = quarnel_common::log;
namespace fs = std::filesystem;

ResultEvent sample_input_event(const fs::path& input, const fs::path& metadata, InputBackend backend) {
  // The backend is written the way its enumerator is named: bare, without quotes.
  return {"sample input and metadata generated",
          {log::path("input_path", input), log::path("metadata_path", metadata),
           log::rendered("input_backend", backend == InputBackend::Rust ? "Rust" : "Python")}};
}

ResultEvent compile_event(const fs::path& output) { return {"", {log::path("compile_output", output)}}; }

ResultEvent prove_event(const fs::path& proof, const fs::path& public_inputs) {
  return {"", {log::path("proof", proof), log::path("public", public_inputs)}};
}

ResultEvent setup_event(const fs::path& proving_key, const fs::path& verification_key) {
  return {"", {log::path("setup_proving_key", proving_key), log::path("setup_verifying_key", verification_key)}};
}

ResultEvent witness_event(const fs::path& witness) { return {"witness generated", {log::path("witness", witness)}}; }

ResultEvent generate_key_event(const fs::path& proving_key, const fs::path& verification_key) {
  return {"",
          {log::path("generate_key_proving_key", proving_key),
           log::path("generate_key_verifying_key", verification_key)}};
}

ResultEvent package_event(const fs::path& archive) {
  return {"circuit release packaged", {log::path("archive", archive)}};
}

void write_info(const ResultEvent& event) { log::event(log::Level::info, event.message, event.fields); }

}  // namespace quarnel_circuit_runner
