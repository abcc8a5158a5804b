#include "circuit-runner/commands/setup.hpp"

#include <unistd.h>

#include <initializer_list>
#include <system_error>

#include "circuit-runner/commands/ceremony_files.hpp"
#include "circuit-runner/commands/compile.hpp"
#include "circuit-runner/commands/groth16_keygen.hpp"
#include "circuit-runner/commands/program_step.hpp"
#include "circuit-runner/key_age.hpp"
#include "circuit-runner/runner/command_spec.hpp"
#include "common/ending_signals.hpp"
#include "common/log.hpp"
#include "common/paths.hpp"
#include "common/text_forms.hpp"

namespace quarnel_circuit_runner::commands {

namespace fs = std::filesystem;
namespace log = quarnel_common::log;
using quarnel_common::Result;
using runner::CommandSpec;
using runner::ensure_binary;

namespace {

// The public bucket of the perpetual powers-of-tau ceremony.
constexpr std::string_view ptau_download_url =
    "https://pse-trusted-setup-ppot.s3.eu-central-1.amazonaws.com/pot28_0080/ppot_0080_21.ptau";
constexpr std::string_view default_ptau_name = "ppot_0080_21.ptau";

// Every later setup trusts the default file by its mere existence, so a cut-off
// transfer must never land there: curl writes beside it, and the file is moved into
// place only once curl reports a complete download.
Result<void> download_default_ptau(const fs::path& default_file) {
  QUARNEL_TRY(quarnel_common::ensure_directory(default_file.parent_path()));
  fs::path partial = default_file;
  partial += ".part";
  QUARNEL_TRY(download_from_url(ptau_download_url, partial, true));
  std::error_code error;
  fs::rename(partial, default_file, error);
  if (error) {
    ::unlink(partial.c_str());
    return quarnel_common::fail_os(
        "failed to move downloaded file into place: " + quarnel_common::display_path(default_file), error.value());
  }
  return {};
}

// The keys of an earlier setup when everything it produces is still there: a proving
// key (the final one, else the contributed one), the verification key, the
// constraint file and the native witness generator.
std::optional<SetupKeys> completed_setup(const CeremonyFiles& files) {
  using quarnel_common::path_exists;
  const bool final_present = path_exists(files.final_key);
  if (!final_present && !path_exists(files.contributed_key)) return std::nullopt;
  if (!path_exists(files.verification_key) || !path_exists(files.constraints) ||
      !path_exists(files.witness_generator)) {
    return std::nullopt;
  }
  return SetupKeys{.proving_key = final_present ? files.final_key : files.contributed_key,
                   .verification_key = files.verification_key};
}

// Clears the keys and the compiled circuit of an earlier setup, ignoring failures: the
// final proving key and the verification key are removed once more before the
// compile, where a failure ends the run. A link goes itself, never what it points to.
void clear_previous_setup(const CeremonyFiles& files) {
  for (const fs::path* key : {&files.initial_key, &files.contributed_key, &files.final_key, &files.verification_key}) {
    ::unlink(key->c_str());
  }
  std::error_code ignored;
  fs::remove_all(files.circuit_dir, ignored);
}

}  // namespace

Result<PtauSource> locate_ptau(const fs::path& setup_dir, const std::optional<fs::path>& ptau, bool execute,
                               bool allow_download) {
  if (ptau) {
    QUARNEL_TRY(quarnel_common::require_file(*ptau));
    return PtauSource{.file = *ptau, .download = false};
  }
  const fs::path default_file = setup_dir / default_ptau_name;
  if (quarnel_common::path_exists(default_file)) return PtauSource{.file = default_file, .download = false};
  if (!allow_download) {
    return quarnel_common::fail("missing default PTAU " + quarnel_common::display_path(default_file) +
                                "; run setup first or provide --ptau");
  }
  if (!execute) return quarnel_common::fail(quarnel_common::missing_file_message(default_file));
  QUARNEL_TRY(ensure_binary("curl"));
  return PtauSource{.file = default_file, .download = true};
}

Result<void> download_from_url(std::string_view url, const fs::path& destination, bool execute) {
  log::info("ready to download file",
            {log::text("download_url", url), log::path("dest", destination), log::flag("execute", execute)});
  CommandSpec curl("curl", ".");
  curl.arg("-fL").arg(std::string(url)).arg("-o").arg_path(destination);
  const StepOutput outputs[] = {{.path = destination, .stale_removal_message = "failed to remove stale download: "}};
  return run_step(curl, "curl", outputs, execute);
}

Result<SetupKeys> setup(const quarnel_shared::CircuitWorkspace& workspace,
                        const quarnel_shared::ArtifactsLayout& layout, const std::optional<fs::path>& ptau,
                        const std::optional<std::string>& contributor, bool force, bool execute) {
  QUARNEL_TRY(ensure_binary("snarkjs"));
  const CeremonyFiles files = ceremony_files(layout);
  // A complete ceremony needs nothing else, not even its powers-of-tau file.
  if (!force) {
    if (const auto completed = completed_setup(files)) {
      log::info("", {log::text("setup_status", "skipped"), log::path("proving_key", completed->proving_key),
                     log::path("verification_key", completed->verification_key),
                     log::path("circuit_dir", files.circuit_dir), log::text("reason", "artifacts already exist")});
      warn_if_key_predates_circuit(completed->proving_key, files.constraints);
      return *completed;
    }
  }

  // Whatever would end the run halfway is found before anything is removed or
  // started: the final key of an earlier ceremony cannot be made again.
  QUARNEL_TRY(check_compile_prerequisites(workspace));
  const PtauSource ptau_source = QUARNEL_TRY(locate_ptau(layout.setup, ptau, execute, true));
  const CeremonySettings settings = QUARNEL_TRY(read_ceremony_settings());

  if (execute) {
    QUARNEL_TRY(layout.ensure());
    if (ptau_source.download) QUARNEL_TRY(download_default_ptau(ptau_source.file));
    if (force) {
      QUARNEL_TRY(quarnel_common::ending_signals::interruption_point());
      clear_previous_setup(files);
    }
    // The compile may replace the circuit, and if it or the ceremony then fails, the
    // earlier keys must not make the next setup skip as though they belonged to it.
    QUARNEL_TRY(remove_earlier_ceremony_results(files));
  }

  const fs::path compiled = QUARNEL_TRY(compile_main(workspace, files.circuit_dir, execute));
  if (execute) QUARNEL_TRY(quarnel_common::require_file(compiled / "main_c.r1cs"));
  return run_groth16_keygen(layout, ptau_source.file, contributor, settings, force, execute);
}

Result<SetupKeys> generate_keys(const quarnel_shared::ArtifactsLayout& layout, const std::optional<fs::path>& ptau,
                                const std::optional<std::string>& contributor, bool execute) {
  QUARNEL_TRY(ensure_binary("snarkjs"));
  const PtauSource ptau_source = QUARNEL_TRY(locate_ptau(layout.setup, ptau, execute, false));
  if (execute && !quarnel_common::path_exists(ceremony_files(layout).constraints)) {
    return quarnel_common::fail(
        "compiled circuit missing (main_c.r1cs not found); run `quarnel-circuit-runner compile` before "
        "generate-key");
  }
  const CeremonySettings settings = QUARNEL_TRY(read_ceremony_settings());
  return run_groth16_keygen(layout, ptau_source.file, contributor, settings, true, execute);
}

}  // namespace quarnel_circuit_runner::commands
