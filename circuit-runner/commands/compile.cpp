#include "circuit-runner/commands/compile.hpp"

#include <optional>
#include <utility>

#include "circuit-runner/artifacts_lock.hpp"
#include "circuit-runner/commands/program_step.hpp"
#include "circuit-runner/runner/command_spec.hpp"
#include "common/log.hpp"
#include "common/paths.hpp"

namespace quarnel_circuit_runner::commands {

namespace fs = std::filesystem;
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

}  // namespace

Result<void> check_compile_prerequisites(const quarnel_shared::CircuitWorkspace& workspace) {
  QUARNEL_TRY(ensure_binary("circom"));
  QUARNEL_TRY(ensure_binary("make"));
  QUARNEL_TRY(ensure_binary("g++"));
  return quarnel_common::require_file(workspace.templates / "main.circom");
}

Result<fs::path> compile_main(const quarnel_shared::CircuitWorkspace& workspace, fs::path output, bool execute) {
  if (execute) {
    QUARNEL_TRY(quarnel_common::create_output_directory(output));
  } else {
    quarnel_common::log::info("dry run - output directory was not created",
                              {quarnel_common::log::path("compile_dry_run", output)});
  }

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
      .arg_path(quarnel_common::make_absolute(output));

  const fs::path sources = output / "main_c_cpp";
  const fs::path generator = sources / "main_c";
  // What the later steps read: the R1CS for the keys, the WebAssembly generator, and
  // the native sources that make builds on.
  const StepOutput circom_outputs[] = {
      {.path = output / "main_c.r1cs"},
      {.path = output / "main_c_js" / "main_c.wasm"},
      {.path = output / "main_c_js" / "generate_witness.js"},
      {.path = sources / "Makefile"},
      {.path = sources / "main_c.cpp"},
      {.path = sources / "main_c.dat"},
  };
  const StepOutput make_outputs[] = {
      {.path = generator, .stale_removal_message = "failed to remove stale witness generator: "},
  };
  // The generator built from the earlier sources goes before circom replaces them, so
  // that a compile that fails halfway never leaves it beside sources it was not built from.
  if (execute) QUARNEL_TRY(quarnel_common::remove_stale_file(generator, make_outputs[0].stale_removal_message));
  QUARNEL_TRY(run_step(circom, "circom", circom_outputs, execute));
  QUARNEL_TRY(run_step(CommandSpec("make", sources), "make", make_outputs, execute));

  return output;
}

Result<fs::path> compile(const quarnel_shared::CircuitWorkspace& workspace,
                         const quarnel_shared::ArtifactsLayout& layout, fs::path output, bool execute) {
  std::optional<quarnel_common::DirectoryLock> tree_lock;
  if (execute) {
    QUARNEL_TRY(check_compile_prerequisites(workspace));
    tree_lock = QUARNEL_TRY(hold_artifacts_for_writing(layout.root));
  }
  return compile_main(workspace, std::move(output), execute);
}

}  // namespace quarnel_circuit_runner::commands
