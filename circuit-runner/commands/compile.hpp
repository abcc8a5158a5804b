#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "common/error.hpp"
#include "common/staged_files.hpp"
#include "shared/layouts.hpp"

namespace quarnel_circuit_runner::commands {

// What a compile needs before it may replace anything: circom, make and the C++
// compiler that make runs (g++) on PATH, and main.circom in the templates directory. Checked up front, so that a compile that
// could only fail never removes the circuit or the keys it would replace.
quarnel_common::Result<void> check_compile_prerequisites(const quarnel_shared::CircuitWorkspace& workspace);

// A compiled circuit built aside: circom writes into `staging`, a temporary directory
// in the output directory, and make builds the native witness generator there. Nothing
// of it stands in the output directory until it is published whole.
struct StagedCircuit {
  std::filesystem::path output;
  std::filesystem::path staging;
  std::filesystem::path constraints() const { return staging / "main_c.r1cs"; }
};

// Compiles main.circom with circom, then builds the native witness generator with make,
// in a temporary directory inside `output` that `temporaries` takes away unless it is
// published; `output` is created first when executing (a dry run logs that it was
// not). When executing, the caller has checked the prerequisites. Each program must
// leave its files non-empty (circom: main_c.r1cs, main_c_js/main_c.wasm and
// generate_witness.js, main_c_cpp/Makefile, main_c.cpp and main_c.dat; make:
// main_c_cpp/main_c), else the run fails.
quarnel_common::Result<StagedCircuit> build_circuit_aside(const quarnel_shared::CircuitWorkspace& workspace,
                                                          const std::filesystem::path& output,
                                                          quarnel_common::TemporaryFiles& temporaries, bool execute);

// How a staged circuit takes its place: every file it holds goes to the same place
// below the output directory (whose directories are made here), the native generator
// last and the earlier one removed first, so that until the last rename no generator
// stands beside files it was not built from. With `clear_output` every other file below
// the output directory goes too, so that nothing of an earlier compile outlives it.
quarnel_common::Result<quarnel_common::Publication> prepare_circuit_publication(const StagedCircuit& circuit,
                                                                                bool clear_output);

// The `compile` subcommand: when executing, the prerequisites are checked, then, while
// no other run writes the artifacts tree (artifacts_lock.hpp), the circuit is built
// aside and published into `output`. Returns `output` as given.
quarnel_common::Result<std::filesystem::path> compile(const quarnel_shared::CircuitWorkspace& workspace,
                                                      const quarnel_shared::ArtifactsLayout& layout,
                                                      std::filesystem::path output, bool execute);

}  // namespace quarnel_circuit_runner::commands
