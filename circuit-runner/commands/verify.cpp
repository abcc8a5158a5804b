#include "circuit-runner/commands/verify.hpp"

#include "circuit-runner/runner/command_spec.hpp"
#include "common/log.hpp"
#include "common/paths.hpp"
#include "common/text_forms.hpp"
#include "verifier/groth16.hpp"
#include "verifier/inputs.hpp"
#include "verifier/json_text.hpp"

namespace quarnel_circuit_runner::commands {

namespace {

namespace fs = std::filesystem;
namespace log = quarnel_common::log;
using quarnel_common::fail;
using quarnel_common::Result;
using runner::CommandSpec;
using runner::ensure_binary;

// Both files come from `prove`; the message says how to make them or where to point.
Result<void> require_proof_file(const fs::path& path, std::string_view option) {
  if (quarnel_common::path_exists(path)) return {};
  return fail(quarnel_common::missing_file_message(path) +
              "; run `quarnel-circuit-runner prove` first or supply `" + std::string(option) + "`");
}

Result<void> verify_in_process(const quarnel_shared::ArtifactsLayout& layout,
                               const std::optional<fs::path>& verification_key, const fs::path& public_inputs,
                               const fs::path& proof_path) {
  auto key_path = resolve_verification_key(layout, verification_key);
  if (!key_path) return std::unexpected(std::move(key_path.error()));
  auto key = quarnel_common::with_context(quarnel_verifier::load_verification_key(*key_path),
                                          "failed to load verification key from " +
                                              quarnel_common::display_path(*key_path));
  if (!key) return std::unexpected(std::move(key.error()));
  auto proof_text = quarnel_verifier::read_json_trimmed(proof_path);
  if (!proof_text) return std::unexpected(std::move(proof_text.error()));
  auto proof = quarnel_verifier::proof_from_json_str(*proof_text);
  if (!proof) return std::unexpected(std::move(proof.error()));
  auto inputs_text = quarnel_verifier::read_json_trimmed(public_inputs);
  if (!inputs_text) return std::unexpected(std::move(inputs_text.error()));
  auto inputs = quarnel_verifier::public_inputs_from_json_str(*inputs_text);
  if (!inputs) return std::unexpected(std::move(inputs.error()));

  auto valid = quarnel_verifier::verify(*key, *inputs, *proof);
  if (!valid) return std::unexpected(std::move(valid.error()));
  if (!*valid) return fail("arkworks verification failed");
  log::info("", {log::text("backend", "arkworks"), log::text("result", "valid")});
  return {};
}

Result<void> verify_with_rapidsnark(const quarnel_shared::ArtifactsLayout& layout,
                                    const std::optional<fs::path>& verification_key, const fs::path& public_inputs,
                                    const fs::path& proof, bool execute) {
  if (auto located = ensure_binary("rapidsnark-verify"); !located) return std::unexpected(std::move(located.error()));
  auto key_path = resolve_verification_key(layout, verification_key);
  if (!key_path) return std::unexpected(std::move(key_path.error()));
  // Started in our own directory, so relative paths mean to it what they meant to the
  // checks above.
  return CommandSpec("rapidsnark-verify", ".").arg_path(*key_path).arg_path(public_inputs).arg_path(proof).run(execute);
}

}  // namespace

Result<fs::path> resolve_verification_key(const quarnel_shared::ArtifactsLayout& layout,
                                          const std::optional<fs::path>& verification_key) {
  if (verification_key) {
    if (auto present = quarnel_common::require_file(*verification_key); !present) {
      return std::unexpected(std::move(present.error()));
    }
    return *verification_key;
  }
  fs::path candidate = layout.verifying / "verification_key.json";
  if (!quarnel_common::path_exists(candidate)) {
    return fail("missing verification key verification_key.json; provide --verification-key or place it at " +
                quarnel_common::display_path(candidate));
  }
  return candidate;
}

Result<void> verify(const quarnel_shared::ArtifactsLayout& layout, const std::optional<fs::path>& verification_key,
                    const fs::path& public_inputs, const fs::path& proof, VerifyBackend backend, bool execute) {
  if (auto present = require_proof_file(public_inputs, "--public"); !present) return present;
  if (auto present = require_proof_file(proof, "--proof"); !present) return present;
  switch (backend) {
    case VerifyBackend::Arkworks:
      if (!execute) {
        log::info("", {log::text("backend", "arkworks"), log::flag("dry_run", true),
                       log::message("would verify proof using arkworks")});
        return {};
      }
      return verify_in_process(layout, verification_key, public_inputs, proof);
    case VerifyBackend::Rapidsnark:
      return verify_with_rapidsnark(layout, verification_key, public_inputs, proof, execute);
  }
  quarnel_common::internal_fault("unknown verify backend");
}

}  // namespace quarnel_circuit_runner::commands
