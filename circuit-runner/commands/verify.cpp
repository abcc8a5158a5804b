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
using quarnel_common::display_path;
using quarnel_common::fail;
using quarnel_common::Result;
using quarnel_common::with_context;
using quarnel_verifier::read_json_trimmed;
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
  const fs::path key_path = QUARNEL_TRY(resolve_verification_key(layout, verification_key));
  const auto key = QUARNEL_TRY(with_context(quarnel_verifier::load_verification_key(key_path),
                                            "failed to load verification key from " + display_path(key_path)));
  const std::string proof_text = QUARNEL_TRY(read_json_trimmed(proof_path));
  const auto proof = QUARNEL_TRY(quarnel_verifier::proof_from_json_str(proof_text));
  const std::string inputs_text = QUARNEL_TRY(read_json_trimmed(public_inputs));
  const auto inputs = QUARNEL_TRY(quarnel_verifier::public_inputs_from_json_str(inputs_text));

  const bool valid = QUARNEL_TRY(quarnel_verifier::verify(key, inputs, proof));
  if (!valid) return fail("arkworks verification failed");
  log::info("", {log::text("backend", "arkworks"), log::text("result", "valid")});
  return {};
}

Result<void> verify_with_rapidsnark(const quarnel_shared::ArtifactsLayout& layout,
                                    const std::optional<fs::path>& verification_key, const fs::path& public_inputs,
                                    const fs::path& proof, bool execute) {
  QUARNEL_TRY(ensure_binary("rapidsnark-verify"));
  const fs::path key_path = QUARNEL_TRY(resolve_verification_key(layout, verification_key));
  // Started in our own directory, so relative paths mean to it what they meant to the
  // checks above.
  return CommandSpec("rapidsnark-verify", ".").arg_path(key_path).arg_path(public_inputs).arg_path(proof).run(execute);
}

}  // namespace

Result<fs::path> resolve_verification_key(const quarnel_shared::ArtifactsLayout& layout,
                                          const std::optional<fs::path>& verification_key) {
  if (verification_key) {
    QUARNEL_TRY(quarnel_common::require_file(*verification_key));
    return *verification_key;
  }
  fs::path candidate = layout.verifying / "verification_key.json";
  if (!quarnel_common::path_exists(candidate)) {
    return fail("missing verification key verification_key.json; provide --verification-key or place it at " +
                display_path(candidate));
  }
  return candidate;
}

Result<void> verify(const quarnel_shared::ArtifactsLayout& layout, const std::optional<fs::path>& verification_key,
                    const fs::path& public_inputs, const fs::path& proof, VerifyBackend backend, bool execute) {
  QUARNEL_TRY(require_proof_file(public_inputs, "--public"));
  QUARNEL_TRY(require_proof_file(proof, "--proof"));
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
