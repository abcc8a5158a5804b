#pragma once

// Pipeline tests: drive the built quarnel-circuit-runner and the real external
// programs (circom2, make, snarkjs, ...) on the tests' own tiny circuit,
// testing/tiny_circuit/templates/main.circom (three public inputs a, b, c, one
// private input d, output out = a*b*c + d*d).
//
//   TinyProject project;                     // a scratch directory, see below
//   project.install_compiled_circuit();      // skip compiling when the test is about a later step
//   auto run = project.run({"witness"});     // the tool in project.root(), toolchain first on PATH
//
// Expensive results that many tests need (the compiled circuit; later the
// powers of tau and the keys) are built once and kept under the build directory
// by cached_directory(); tests copy them into their own project and never
// modify the cached copy.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testing/program.hpp"

namespace quarnel_testing {

// testing/tiny_circuit/templates in the source tree.
std::filesystem::path tiny_circuit_templates();

// A fresh scratch project laid out as the tool's defaults expect, so that runs in
// root() need no path option:
//   root/circom/templates/main.circom   a copy of the tiny circuit
//   root/artifacts                      not created
//   root/target/circuit/sample          not created (the default workspace)
// Removed with everything in it when the object goes.
class TinyProject {
 public:
  TinyProject();

  const std::filesystem::path& root() const { return dir_.path(); }
  std::filesystem::path templates() const { return root() / "circom" / "templates"; }
  std::filesystem::path artifacts() const { return root() / "artifacts"; }
  std::filesystem::path workspace() const { return root() / "target" / "circuit" / "sample"; }
  std::filesystem::path compiled_circuit() const { return artifacts() / "circuits" / "main"; }

  // Runs quarnel-circuit-runner with `args` in root(), with toolchain_path() as
  // PATH unless `options.env` sets one.
  ProgramRun run(const std::vector<std::string>& args,
                                  ProgramOptions options = {}) const;

  // Copies the cached compiled tiny circuit into compiled_circuit(), as a
  // successful `compile` would have left it.
  void install_compiled_circuit() const;

 private:
  TempDir dir_;
};

// The directory <build dir>/pipeline-cache/<name>. Unless it holds a complete
// build newer than every path in `inputs`, it is emptied and `build` is called to
// fill it; `build` reports a failure by throwing. Test processes that ctest runs
// side by side wait for each other on a lock file, so each cache is built once.
std::filesystem::path cached_directory(const std::string& name, const std::vector<std::filesystem::path>& inputs,
                                       const std::function<void(const std::filesystem::path&)>& build);

// The tiny circuit compiled by `quarnel-circuit-runner compile` with the real
// circom2 and make: main_c.r1cs, main_c_js/, main_c_cpp/ with main_c built.
std::filesystem::path compiled_tiny_circuit();

}  // namespace quarnel_testing
