#include "circuit-runner/commands/setup.hpp"

#include <algorithm>
#include <system_error>

#include "circuit-runner/artifacts_lock.hpp"
#include "circuit-runner/commands/ceremony_files.hpp"
#include "circuit-runner/commands/compile.hpp"
#include "circuit-runner/commands/groth16_keygen.hpp"
#include "circuit-runner/commands/program_step.hpp"
#include "circuit-runner/key_age.hpp"
#include "circuit-runner/runner/command_spec.hpp"
#include "circuit-runner/snark_files/constraint_file.hpp"
#include "circuit-runner/snark_files/key_files.hpp"
#include "circuit-runner/snark_files/powers_of_tau_file.hpp"
#include "common/staged_files.hpp"
#include "common/ending_signals.hpp"
#include "common/log.hpp"
#include "common/paths.hpp"
#include "common/text_forms.hpp"

namespace quarnel_circuit_runner::commands {

namespace fs = std::filesystem;
namespace log = quarnel_common::log;
using quarnel_common::Result;
using quarnel_common::display_path;
using snark_files::check_proving_key;
using snark_files::check_verification_key;
using snark_files::CircuitSize;
using snark_files::ProvingKeyHeader;
using snark_files::read_circuit_size;
using snark_files::read_powers_of_tau;
using snark_files::VerificationKeyHeader;
using runner::CommandSpec;
using runner::ensure_binary;

namespace {

// The public bucket of the perpetual powers-of-tau ceremony.
constexpr std::string_view ptau_download_url =
    "https://pse-trusted-setup-ppot.s3.eu-central-1.amazonaws.com/pot28_0080/ppot_0080_21.ptau";
constexpr std::string_view default_ptau_name = "ppot_0080_21.ptau";

Result<void> powers_of_tau_whole(const fs::path& ptau) {
  QUARNEL_TRY(read_powers_of_tau(ptau));
  return {};
}

// The keys of an earlier setup when everything it produces is still there, the keys
// whole and made for the compiled circuit: a proving key (the final one, else the
// contributed one), the verification key, the constraint file and the native witness
// generator. A key cut short by a killed step is no key: the ceremony runs again over
// it. Whole keys of another circuit are finished keys all the same, which a setup
// replaces only when forced: they are an error.
Result<std::optional<SetupKeys>> completed_setup(const CeremonyFiles& files, const KeyRemake& remake) {
  using quarnel_common::path_exists;
  const fs::path& proving_key = path_exists(files.final_key) ? files.final_key : files.contributed_key;
  Result<ProvingKeyHeader> proving = check_proving_key(proving_key);
  Result<VerificationKeyHeader> verifying = check_verification_key(files.verification_key);
  Result<CircuitSize> circuit = read_circuit_size(files.constraints);
  // A signal that came while the files were read is no flaw of theirs: the run ends by it.
  for (const quarnel_common::Error* error : {proving ? nullptr : &proving.error(),
                                             verifying ? nullptr : &verifying.error(),
                                             circuit ? nullptr : &circuit.error()}) {
    if (error != nullptr && quarnel_common::ending_signals::is_interruption(*error)) return std::unexpected(*error);
  }
  if (!proving || !verifying || !circuit || !path_exists(files.witness_generator)) return std::nullopt;
  QUARNEL_TRY(require_keys_of_compiled_circuit({.proving_key = proving_key,
                                                .proving = *proving,
                                                .verification_key = files.verification_key,
                                                .verifying = *verifying},
                                               files.constraints, remake));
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

// Whether `path` is `directory` or lies below it, once both are resolved as far as they
// exist.
bool lies_within(const fs::path& path, const fs::path& directory) {
  std::error_code error;
  const fs::path inner = fs::weakly_canonical(path, error);
  if (error) return false;
  const fs::path outer = fs::weakly_canonical(directory, error);
  if (error) return false;
  return std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end()).first == outer.end();
}

// setup --force clears the compiled-circuit directory: an input kept there would be
// read and then lost with it.
Result<void> refuse_inputs_in_cleared_directory(const fs::path& cleared, const std::optional<fs::path>& ptau,
                                                const fs::path& templates) {
  const auto refuse = [&cleared](std::string_view option, const fs::path& input) {
    return quarnel_common::fail(std::string(option) + " " + display_path(input) +
                                " lies in the compiled-circuit directory " + display_path(cleared) +
                                ", which setup --force clears; keep it elsewhere");
  };
  if (ptau && lies_within(*ptau, cleared)) return refuse("--ptau", *ptau);
  if (lies_within(templates, cleared)) return refuse("--templates", templates);
  return {};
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

Result<void> download_from_url(std::string_view url, const fs::path& destination, WholeCheck check_whole,
                               bool execute) {
  quarnel_common::TemporaryFiles temporaries;
  const StepOutput download[] = {stage_output(temporaries, destination, check_whole)};
  log::info("ready to download file",
            {log::text("download_url", url), log::path("dest", download[0].staged), log::flag("execute", execute)});
  CommandSpec curl("curl", ".");
  curl.arg("-fL").arg(std::string(url)).arg("-o").arg_path(download[0].staged);
  QUARNEL_TRY(run_step(curl, "curl", download, execute));
  if (execute) QUARNEL_TRY(publish_outputs(download));
  return {};
}

Result<SetupKeys> setup(const quarnel_shared::CircuitWorkspace& workspace,
                        const quarnel_shared::ArtifactsLayout& layout, const std::optional<fs::path>& ptau,
                        const std::optional<std::string>& contributor, bool force, bool execute) {
  QUARNEL_TRY(ensure_binary("snarkjs"));
  const CeremonyFiles files = ceremony_files(layout);
  const KeyRemake remake{
      .templates = workspace.templates, .artifacts = layout.root, .ptau = known_ptau(layout.setup, ptau)};
  // Held from before the skip reads the keys to the end of the ceremony.
  std::optional<quarnel_common::DirectoryLock> tree_lock;

  // A complete ceremony needs nothing else, not even its powers-of-tau file.
  if (!force) {
    if (execute && fs::is_directory(layout.root)) tree_lock = QUARNEL_TRY(hold_artifacts_for_writing(layout.root));
    if (const auto completed = QUARNEL_TRY(completed_setup(files, remake))) {
      log::info("", {log::text("setup_status", "skipped"), log::path("proving_key", completed->proving_key),
                     log::path("verification_key", completed->verification_key),
                     log::path("circuit_dir", files.circuit_dir), log::text("reason", "artifacts already exist")});
      warn_if_key_predates_circuit(completed->proving_key, files.constraints, remake);
      warn_if_templates_postdate_circuit(files.constraints, remake);
      return *completed;
    }
  }

  // Whatever would end the run halfway is found before anything is built. Whether the
  // powers-of-tau file is large enough is known once the circuit is compiled.
  QUARNEL_TRY(check_compile_prerequisites(workspace));
  if (force) QUARNEL_TRY(refuse_inputs_in_cleared_directory(files.circuit_dir, ptau, workspace.templates));
  const PtauSource ptau_source = QUARNEL_TRY(locate_ptau(layout.setup, ptau, execute, true));
  if (!ptau_source.download) QUARNEL_TRY(read_powers_of_tau(ptau_source.file));
  const CeremonySettings settings = QUARNEL_TRY(read_ceremony_settings());
  QUARNEL_TRY(check_key_places(files));

  if (execute) {
    if (!tree_lock) tree_lock = QUARNEL_TRY(hold_artifacts_for_writing(layout.root));
    QUARNEL_TRY(layout.ensure());
    if (ptau_source.download) {
      QUARNEL_TRY(download_from_url(ptau_download_url, ptau_source.file, powers_of_tau_whole, true));
    }
  }

  // The new circuit and its keys are made aside; the earlier ones stay as they were
  // until both are whole.
  quarnel_common::TemporaryFiles temporaries;
  const StagedCircuit circuit = QUARNEL_TRY(build_circuit_aside(workspace, files.circuit_dir, temporaries, execute));
  if (execute) {
    QUARNEL_TRY(check_ceremony_inputs(ptau_source.file, circuit.constraints(), workspace.templates / "main.circom"));
  }
  const StagedKeys keys = QUARNEL_TRY(
      make_keys_aside(files, circuit.constraints(), ptau_source.file, contributor, settings, temporaries, execute));

  if (execute) {
    quarnel_common::Publication publication = QUARNEL_TRY(prepare_circuit_publication(circuit, force));
    add_key_publication(keys, files, publication);
    QUARNEL_TRY(quarnel_common::publish_unless_interrupted(publication));
  }
  return SetupKeys{.proving_key = files.final_key, .verification_key = files.verification_key};
}

Result<SetupKeys> generate_keys(const quarnel_shared::ArtifactsLayout& layout, const std::optional<fs::path>& ptau,
                                const std::optional<std::string>& contributor, bool execute) {
  QUARNEL_TRY(ensure_binary("snarkjs"));
  const PtauSource ptau_source = QUARNEL_TRY(locate_ptau(layout.setup, ptau, execute, false));
  QUARNEL_TRY(read_powers_of_tau(ptau_source.file));
  const CeremonySettings settings = QUARNEL_TRY(read_ceremony_settings());
  const CeremonyFiles files = ceremony_files(layout);
  QUARNEL_TRY(check_key_places(files));
  const fs::path& constraints = files.constraints;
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
  if (compiled) QUARNEL_TRY(check_ceremony_inputs(ptau_source.file, constraints, constraints));
  return run_groth16_keygen(layout, ptau_source.file, contributor, settings, execute);
}

}  // namespace quarnel_circuit_runner::commands
