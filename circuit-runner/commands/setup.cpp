#include "circuit-runner/commands/setup.hpp"

#include <unistd.h>

#include <system_error>

#include "circuit-runner/artifacts_lock.hpp"
#include "circuit-runner/commands/ceremony_files.hpp"
#include "circuit-runner/commands/compile.hpp"
#include "circuit-runner/commands/groth16_keygen.hpp"
#include "circuit-runner/snark_files/key_files.hpp"
#include "circuit-runner/snark_files/powers_of_tau_file.hpp"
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
using snark_files::PowersOfTau;
using snark_files::check_proving_key;
using snark_files::check_verification_key;
using snark_files::read_powers_of_tau;
using runner::CommandSpec;
using runner::ensure_binary;

namespace {

// The public bucket of the perpetual powers-of-tau ceremony.
constexpr std::string_view ptau_download_url =
    "https://pse-trusted-setup-ppot.s3.eu-central-1.amazonaws.com/pot28_0080/ppot_0080_21.ptau";
constexpr std::string_view default_ptau_name = "ppot_0080_21.ptau";

// Every later setup trusts the default file by its mere existence, so neither a
// cut-off transfer nor a file that is no powers-of-tau file (an error page served with
// success) may land there: curl writes beside it, and the file is moved into place
// only once curl reports a complete download and the file reads as a powers-of-tau file.
Result<void> download_default_ptau(const fs::path& default_file) {
  QUARNEL_TRY(quarnel_common::ensure_directory(default_file.parent_path()));
  fs::path partial = default_file;
  partial += ".part";
  QUARNEL_TRY(download_from_url(ptau_download_url, partial, true));
  if (Result<PowersOfTau> downloaded = read_powers_of_tau(partial); !downloaded) {
    ::unlink(partial.c_str());
    return std::unexpected(std::move(downloaded).error());
  }
  std::error_code error;
  fs::rename(partial, default_file, error);
  if (error) {
    ::unlink(partial.c_str());
    return quarnel_common::fail_os(
        "failed to move downloaded file into place: " + quarnel_common::display_path(default_file), error.value());
  }
  return {};
}

// The keys of an earlier setup when everything it produces is still there, the keys
// whole: a proving key (the final one, else the contributed one), the verification
// key, the constraint file and the native witness generator. A key cut short by a
// killed step is no key: the ceremony runs again over it.
std::optional<SetupKeys> completed_setup(const CeremonyFiles& files) {
  using quarnel_common::path_exists;
  const fs::path& proving_key = path_exists(files.final_key) ? files.final_key : files.contributed_key;
  if (!check_proving_key(proving_key) || !check_verification_key(files.verification_key)) return std::nullopt;
  if (!path_exists(files.constraints) || !path_exists(files.witness_generator)) return std::nullopt;
  return SetupKeys{.proving_key = proving_key, .verification_key = files.verification_key};
}

// The powers-of-tau file a later `setup --force` would take: the one given, else the
// default file when it is there.
std::optional<fs::path> known_ptau(const fs::path& setup_dir, const std::optional<fs::path>& ptau) {
  if (ptau) return ptau;
  fs::path default_file = setup_dir / default_ptau_name;
  if (quarnel_common::path_exists(default_file)) return default_file;
  return std::nullopt;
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
  // Held from before the skip reads the keys to the end of the ceremony.
  std::optional<quarnel_common::DirectoryLock> tree_lock;
  if (execute) tree_lock = QUARNEL_TRY(hold_artifacts_for_writing(layout.root));

  // A complete ceremony needs nothing else, not even its powers-of-tau file.
  if (!force) {
    if (const auto completed = completed_setup(files)) {
      log::info("", {log::text("setup_status", "skipped"), log::path("proving_key", completed->proving_key),
                     log::path("verification_key", completed->verification_key),
                     log::path("circuit_dir", files.circuit_dir), log::text("reason", "artifacts already exist")});
      warn_if_key_predates_circuit(completed->proving_key, files.constraints,
                                   {.templates = workspace.templates,
                                    .artifacts = layout.root,
                                    .ptau = known_ptau(layout.setup, ptau)});
      return *completed;
    }
  }

  // Whatever would end the run halfway is found before anything is removed or
  // started: the final key of an earlier ceremony cannot be made again. Whether the
  // powers-of-tau file is large enough is known once the circuit is compiled, and
  // the ceremony checks it before it removes a key.
  QUARNEL_TRY(check_compile_prerequisites(workspace));
  const PtauSource ptau_source = QUARNEL_TRY(locate_ptau(layout.setup, ptau, execute, true));
  if (!ptau_source.download) QUARNEL_TRY(read_powers_of_tau(ptau_source.file));
  const CeremonySettings settings = QUARNEL_TRY(read_ceremony_settings());

  if (execute) {
    QUARNEL_TRY(layout.ensure());
    if (ptau_source.download) QUARNEL_TRY(download_default_ptau(ptau_source.file));
    // Nothing of the earlier compile is to outlive the new one. Its keys stay until
    // the new circuit is known to fit the powers-of-tau file.
    if (force) {
      QUARNEL_TRY(quarnel_common::ending_signals::interruption_point());
      std::error_code ignored;
      fs::remove_all(files.circuit_dir, ignored);
    }
  }

  const fs::path compiled = QUARNEL_TRY(compile_main(workspace, files.circuit_dir, execute));
  if (execute) {
    const fs::path constraints = compiled / "main_c.r1cs";
    QUARNEL_TRY(quarnel_common::require_file(constraints));
    // The earlier keys stay when the new circuit cannot be keyed with this file; the
    // new circuit goes, or the next setup would skip over keys made for another one.
    if (Result<void> fits = check_ceremony_inputs(ptau_source.file, constraints); !fits) {
      std::error_code ignored;
      fs::remove_all(files.circuit_dir, ignored);
      return std::unexpected(std::move(fits).error());
    }
  }
  return run_groth16_keygen(layout, ptau_source.file, contributor, settings, force, execute);
}

Result<SetupKeys> generate_keys(const quarnel_shared::ArtifactsLayout& layout, const std::optional<fs::path>& ptau,
                                const std::optional<std::string>& contributor, bool execute) {
  QUARNEL_TRY(ensure_binary("snarkjs"));
  const PtauSource ptau_source = QUARNEL_TRY(locate_ptau(layout.setup, ptau, execute, false));
  const fs::path constraints = ceremony_files(layout).constraints;
  const bool compiled = quarnel_common::path_exists(constraints);
  if (execute && !compiled) {
    return quarnel_common::fail(
        "compiled circuit missing (main_c.r1cs not found); run `quarnel-circuit-runner compile` before "
        "generate-key");
  }
  // Held from before the circuit is read to the end of the ceremony.
  std::optional<quarnel_common::DirectoryLock> tree_lock;
  if (execute) tree_lock = QUARNEL_TRY(hold_artifacts_for_writing(layout.root));
  // A dry run checks what the ceremony would: the circuit, when it is compiled already.
  if (compiled) {
    QUARNEL_TRY(check_ceremony_inputs(ptau_source.file, constraints));
  } else {
    QUARNEL_TRY(read_powers_of_tau(ptau_source.file));
  }
  const CeremonySettings settings = QUARNEL_TRY(read_ceremony_settings());
  return run_groth16_keygen(layout, ptau_source.file, contributor, settings, true, execute);
}

}  // namespace quarnel_circuit_runner::commands
