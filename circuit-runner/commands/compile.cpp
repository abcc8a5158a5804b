#include "circuit-runner/commands/compile.hpp"

#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "circuit-runner/artifacts_lock.hpp"
#include "circuit-runner/commands/program_step.hpp"
#include "circuit-runner/runner/command_spec.hpp"
#include "common/log.hpp"
#include "common/file_io.hpp"
#include "common/paths.hpp"
#include "common/text_forms.hpp"

namespace quarnel_circuit_runner::commands {

namespace fs = std::filesystem;
using quarnel_common::display_path;
using quarnel_common::Result;
using runner::CommandSpec;
using runner::ensure_binary;

namespace {

// circom runs in the directory that holds the templates directory, so that the
// circuit's include paths resolve from its project. A trailing "/" or "/." names
// the same directory and must not make the templates directory its own parent.
fs::path circom_work_dir(fs::path templates) {
  while (templates.has_relative_path() && (templates.filename().empty() || templates.filename() == ".")) {
    templates = templates.parent_path();
  }
  if (!templates.has_relative_path()) return templates;  // the file-system root has no parent
  const fs::path parent = templates.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

// Where make leaves the native witness generator, below the output directory.
const fs::path native_generator = fs::path("main_c_cpp") / "main_c";

// Every file below the output directory but the staged circuit's, for a compile that
// replaces everything of the earlier one.
Result<void> add_files_outside_staging(const StagedCircuit& circuit, std::vector<fs::path>& files) {
  std::error_code error;
  for (auto entry = fs::recursive_directory_iterator(circuit.output, error);
       !error && entry != fs::recursive_directory_iterator(); entry.increment(error)) {
    if (entry->path() == circuit.staging) {
      entry.disable_recursion_pending();
    } else if (!entry->is_directory(error)) {
      files.push_back(entry->path());
    }
  }
  if (error) return quarnel_common::fail_os("failed to read " + display_path(circuit.output), error.value());
  return {};
}

}  // namespace

Result<void> check_compile_prerequisites(const quarnel_shared::CircuitWorkspace& workspace) {
  QUARNEL_TRY(ensure_binary("circom"));
  QUARNEL_TRY(ensure_binary("make"));
  QUARNEL_TRY(ensure_binary("g++"));
  return quarnel_common::require_file(workspace.templates / "main.circom");
}

Result<StagedCircuit> build_circuit_aside(const quarnel_shared::CircuitWorkspace& workspace, const fs::path& output,
                                          quarnel_common::TemporaryFiles& temporaries, bool execute) {
  if (execute) {
    QUARNEL_TRY(quarnel_common::create_output_directory(output));
  } else {
    quarnel_common::log::info("dry run - output directory was not created",
                              {quarnel_common::log::path("compile_dry_run", output)});
  }
  const fs::path stem = output / "main_c";
  if (execute) quarnel_common::remove_stale_temporaries(stem);
  const StagedCircuit circuit{.output = output, .staging = temporaries.beside(stem)};
  if (execute) QUARNEL_TRY(quarnel_common::create_new_directory(circuit.staging));

  // circom starts in another directory than ours, so a relative output would land
  // elsewhere than the directory created here and the one make runs in.
  CommandSpec circom("circom", circom_work_dir(workspace.templates));
  circom.arg_path(workspace.templates / "main.circom")
      .arg("--r1cs")
      .arg("--wasm")
      .arg("--sym")
      .arg("--c")
      .arg("--no_asm")
      .arg("--O2")
      .arg("-o")
      .arg_path(quarnel_common::make_absolute(circuit.staging));

  // What the later steps read: the R1CS for the keys, the WebAssembly generator, and
  // the native sources that make builds on.
  const auto promised = [&circuit](const fs::path& file) {
    return StepOutput{.place = circuit.output / file, .staged = circuit.staging / file};
  };
  const StepOutput circom_outputs[] = {
      promised("main_c.r1cs"),         promised("main_c_js/main_c.wasm"), promised("main_c_js/generate_witness.js"),
      promised("main_c_cpp/Makefile"), promised("main_c_cpp/main_c.cpp"), promised("main_c_cpp/main_c.dat"),
  };
  const StepOutput make_outputs[] = {promised(native_generator)};
  QUARNEL_TRY(run_step(circom, "circom", circom_outputs, execute));
  QUARNEL_TRY(run_step(CommandSpec("make", circuit.staging / "main_c_cpp"), "make", make_outputs, execute));
  return circuit;
}

Result<quarnel_common::Publication> prepare_circuit_publication(const StagedCircuit& circuit, bool clear_output) {
  quarnel_common::Publication publication;
  const fs::path generator = circuit.output / native_generator;
  std::optional<quarnel_common::Placement> generator_placement;
  std::error_code error;
  for (auto entry = fs::recursive_directory_iterator(circuit.staging, error);
       !error && entry != fs::recursive_directory_iterator(); entry.increment(error)) {
    if (entry->is_directory(error)) continue;
    const fs::path place = circuit.output / fs::relative(entry->path(), circuit.staging);
    QUARNEL_TRY(quarnel_common::ensure_directory(place.parent_path()));
    const quarnel_common::Placement placement{.built = entry->path(), .place = place};
    if (place == generator) {
      generator_placement = placement;
    } else {
      publication.placements.push_back(placement);
    }
  }
  if (error) return quarnel_common::fail_os("failed to read " + display_path(circuit.staging), error.value());
  if (!generator_placement) quarnel_common::internal_fault("a staged circuit without its native generator");
  publication.placements.push_back(*generator_placement);
  publication.removed_first.push_back(generator);
  if (clear_output) QUARNEL_TRY(add_files_outside_staging(circuit, publication.removed_first));
  return publication;
}

Result<fs::path> compile(const quarnel_shared::CircuitWorkspace& workspace,
                         const quarnel_shared::ArtifactsLayout& layout, fs::path output, bool execute) {
  std::optional<quarnel_common::DirectoryLock> tree_lock;
  if (execute) {
    QUARNEL_TRY(check_compile_prerequisites(workspace));
    tree_lock = QUARNEL_TRY(hold_artifacts_for_writing(layout.root));
  }
  quarnel_common::TemporaryFiles temporaries;
  const StagedCircuit circuit = QUARNEL_TRY(build_circuit_aside(workspace, output, temporaries, execute));
  if (execute) {
    const quarnel_common::Publication publication = QUARNEL_TRY(prepare_circuit_publication(circuit, false));
    QUARNEL_TRY(quarnel_common::publish_unless_interrupted(publication));
  }
  return output;
}

}  // namespace quarnel_circuit_runner::commands
