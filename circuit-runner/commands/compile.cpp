#include "circuit-runner/commands/compile.hpp"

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
  return quarnel_common::require_file(workspace.templates / "main.circom");
}

Result<fs::path> compile_main(const quarnel_shared::CircuitWorkspace& workspace, fs::path output, bool execute) {
  if (execute) {
    QUARNEL_TRY(ensure_binary("circom"));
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
  QUARNEL_TRY(circom.run(execute));
  QUARNEL_TRY(CommandSpec("make", output / "main_c_cpp").run(execute));

  return output;
}

}  // namespace quarnel_circuit_runner::commands
