#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "common/error.hpp"
#include "shared/layouts.hpp"

namespace quarnel_circuit_runner::commands {

// What a compile needs before it may replace anything: circom, make and the C++
// compiler that make runs (g++) on PATH, and main.circom in the templates directory. Checked up front, so that a compile that
// could only fail never removes the circuit or the keys it would replace.
quarnel_common::Result<void> check_compile_prerequisites(const quarnel_shared::CircuitWorkspace& workspace);

// Compiles main.circom into `output` with circom, then builds the native witness
// generator with make; returns `output` as given. When executing, the caller has
// checked the prerequisites. Each program must leave its files non-empty (circom: main_c.r1cs,
// main_c_js/main_c.wasm and generate_witness.js, main_c_cpp/Makefile, main_c.cpp and
// main_c.dat; make: main_c_cpp/main_c), else the run fails and none of that
// program's files stays; the earlier native generator goes before circom runs.
quarnel_common::Result<std::filesystem::path> compile_main(const quarnel_shared::CircuitWorkspace& workspace,
                                                           std::filesystem::path output, bool execute);

// The `compile` subcommand: when executing, the prerequisites are checked, then
// compile_main runs while no other run writes the artifacts tree (artifacts_lock.hpp).
quarnel_common::Result<std::filesystem::path> compile(const quarnel_shared::CircuitWorkspace& workspace,
                                                      const quarnel_shared::ArtifactsLayout& layout,
                                                      std::filesystem::path output, bool execute);

}  // namespace quarnel_circuit_runner::commands
