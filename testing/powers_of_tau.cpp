#include "testing/powers_of_tau.hpp"

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/program.hpp"

namespace quarnel_testing {

namespace fs = std::filesystem;

namespace {

fs::path toolchain_lock() { return source_dir() / "toolchain" / "package-lock.json"; }

void run_snarkjs(const std::vector<std::string>& args, const fs::path& work_dir) {
  std::vector<std::string> argv{"snarkjs"};
  argv.insert(argv.end(), args.begin(), args.end());
  ProgramOptions options;
  options.work_dir = work_dir;
  options.env["PATH"] = toolchain_path();
  options.env["NODE_OPTIONS"] = std::string("--max-old-space-size=") + test_node_heap_mb;
  // A step of a ceremony takes time that grows with the power: preparing 2^13 alone
  // takes more than a minute, far more on a busy machine.
  options.time_limit = std::chrono::minutes(8);
  const auto run = run_program(argv, options);
  if (run.exit_status != 0) {
    throw std::runtime_error("snarkjs " + args.at(0) + " " + args.at(1) + " failed:\n" + run.out + run.err);
  }
}

}  // namespace

fs::path powers_of_tau(unsigned power) {
  const std::string stem = "pot" + std::to_string(power);
  const fs::path directory =
      cached_directory(stem + "-ptau", {toolchain_lock()}, [&](const fs::path& output) {
        run_snarkjs({"powersoftau", "new", "bn128", std::to_string(power), stem + "_0000.ptau"}, output);
        run_snarkjs({"powersoftau", "contribute", stem + "_0000.ptau", stem + "_0001.ptau", "--name=quarnel tests",
                     "-e=entropy of the quarnel pipeline tests"},
                    output);
        run_snarkjs({"powersoftau", "prepare", "phase2", stem + "_0001.ptau", stem + "_final.ptau"}, output);
        fs::remove(output / (stem + "_0000.ptau"));
        fs::remove(output / (stem + "_0001.ptau"));
      });
  return directory / (stem + "_final.ptau");
}

fs::path small_powers_of_tau() { return powers_of_tau(8); }

fs::path too_small_powers_of_tau() { return powers_of_tau(tiny_circuit_power - 1); }

fs::path unprepared_powers_of_tau() {
  const fs::path directory = cached_directory("pot8-unprepared-ptau", {toolchain_lock()}, [](const fs::path& output) {
    run_snarkjs({"powersoftau", "new", "bn128", "8", "pot8_0000.ptau"}, output);
    run_snarkjs({"powersoftau", "contribute", "pot8_0000.ptau", "pot8_0001.ptau", "--name=quarnel tests",
                 "-e=entropy of the quarnel pipeline tests"},
                output);
    fs::remove(output / "pot8_0000.ptau");
  });
  return directory / "pot8_0001.ptau";
}

fs::path bls12_381_powers_of_tau() {
  const fs::path directory = cached_directory("bls12-381-ptau", {toolchain_lock()}, [](const fs::path& output) {
    run_snarkjs({"powersoftau", "new", "bls12-381", "2", "pot2_0000.ptau"}, output);
  });
  return directory / "pot2_0000.ptau";
}

fs::path tiny_circuit_keys() {
  const std::vector<fs::path> inputs{tiny_circuit_templates() / "main.circom", toolchain_lock()};
  return cached_directory("tiny-keys", inputs, [](const fs::path& output) {
    TinyProject project;
    project.install_compiled_circuit();
    ProgramOptions options;
    options.env["QUARNEL_NODE_HEAP_MB"] = test_node_heap_mb;
    const auto run = project.run({"generate-key", "--ptau", small_powers_of_tau().string()}, options);
    if (run.exit_status != 0) {
      throw std::runtime_error("generating the tiny circuit's keys failed:\n" + run.out + run.err);
    }
    for (const char* directory : {"proving", "verifying"}) {
      fs::copy(project.artifacts() / directory, output / directory, fs::copy_options::recursive);
    }
  });
}

fs::path no_contribution_ceremony() {
  const std::vector<fs::path> inputs{tiny_circuit_templates() / "main.circom", toolchain_lock()};
  return cached_directory("no-contribution-ceremony", inputs, [](const fs::path& output) {
    const std::string r1cs = (compiled_tiny_circuit() / "main_c.r1cs").string();
    run_snarkjs({"powersoftau", "new", "bn128", std::to_string(tiny_circuit_power), "pot_0000.ptau"}, output);
    run_snarkjs({"powersoftau", "prepare", "phase2", "pot_0000.ptau", "pot_final.ptau"}, output);
    fs::remove(output / "pot_0000.ptau");
    run_snarkjs({"groth16", "setup", r1cs, "pot_final.ptau", "main_0000.zkey"}, output);
    run_snarkjs({"zkey", "contribute", "main_0000.zkey", "main_0001.zkey", "--name=quarnel tests",
                 "-e=entropy of the quarnel pipeline tests"},
                output);
    run_snarkjs({"zkey", "beacon", "main_0001.zkey", "main_final.zkey",
                 "0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20", "10"},
                output);
    run_snarkjs({"zkey", "export", "verificationkey", "main_final.zkey", "verification_key.json"}, output);
  });
}

fs::path multiplier_ceremony() {
  const fs::path circuit = source_dir() / "bn254" / "testdata" / "multiplier.circom";
  return cached_directory("multiplier-ceremony", {circuit, toolchain_lock()}, [&](const fs::path& output) {
    ProgramOptions options;
    options.env["PATH"] = toolchain_path();
    const auto run = run_program({"circom", circuit.string(), "--r1cs", "-o", output.string()}, options);
    if (run.exit_status != 0) throw std::runtime_error("compiling the multiplier failed:\n" + run.out + run.err);
    run_snarkjs({"groth16", "setup", "multiplier.r1cs", small_powers_of_tau().string(), "multiplier.zkey"}, output);
    run_snarkjs({"zkey", "export", "verificationkey", "multiplier.zkey", "verification_key.json"}, output);
  });
}

void install_keyed_circuit(const TinyProject& project) {
  project.install_compiled_circuit();
  fs::copy(tiny_circuit_keys(), project.artifacts(), fs::copy_options::recursive);
}

}  // namespace quarnel_testing
