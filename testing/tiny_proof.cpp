#include "testing/tiny_proof.hpp"

#include <stdexcept>
#include <vector>

#include "testing/powers_of_tau.hpp"
#include "testing/program.hpp"

namespace quarnel_testing {

namespace fs = std::filesystem;

fs::path tiny_circuit_input() { return source_dir() / "testing" / "tiny_circuit" / "input.json"; }

void install_tiny_input(const TinyProject& project) {
  fs::create_directories(project.workspace() / "inputs");
  fs::copy_file(tiny_circuit_input(), project.workspace() / "inputs" / "input.json");
}

fs::path tiny_circuit_proof() {
  const std::vector<fs::path> inputs{tiny_circuit_templates() / "main.circom", tiny_circuit_input(),
                                     source_dir() / "toolchain" / "package-lock.json",
                                     toolchain_bin_dir() / "rapidsnark"};
  return cached_directory("tiny-proof", inputs, [](const fs::path& output) {
    TinyProject project;
    install_keyed_circuit(project);
    install_tiny_input(project);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"witness"}, std::vector<std::string>{"prove", "--output", output.string()}}) {
      auto run = project.run(args);
      if (run.exit_status != 0) {
        throw std::runtime_error("proving the tiny circuit failed at " + args.front() + ":\n" + run.out + run.err);
      }
    }
  });
}

void install_proved_circuit(const TinyProject& project) {
  install_keyed_circuit(project);
  install_tiny_input(project);
  fs::create_directories(project.workspace() / "outputs");
  fs::copy(tiny_circuit_proof(), project.workspace() / "outputs" / "proofs", fs::copy_options::recursive);
}

}  // namespace quarnel_testing
