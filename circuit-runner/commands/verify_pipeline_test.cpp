// Differential test of `verify --backend arkworks` against the real `snarkjs groth16
// verify`: keys and proofs of the tiny circuit made by snarkjs, then mutated. For
// every case both must give the same verdict, and where ours fails, with the error
// report of its own rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gmpxx.h>
#include <nlohmann/json.hpp>

#include "testing/pipeline.hpp"
#include "testing/powers_of_tau.hpp"
#include "testing/program.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using quarnel_testing::cached_directory;
using quarnel_testing::ProgramRun;
using quarnel_testing::read_file;
using quarnel_testing::write_file;

const mpz_class kBaseModulus("21888242871839275222246405745257275088696311157297823662689037894645226208583");
const mpz_class kScalarModulus("21888242871839275222246405745257275088548364400416034343698204186575808495617");

// The tiny circuit's inputs for the proofs; its public signals are out, a, b, c with
// out = a*b*c + d*d.
const std::vector<std::pair<std::string, std::string>> kProofInputs{
    {"first", R"({"a": "3", "b": "5", "c": "7", "d": "2"})"},
    {"second", R"({"a": "21888242871839275222246405745257275088548364400416034343698204186575808495616",
                   "b": "2", "c": "1", "d": "0"})"},
    {"third", R"({"a": "11", "b": "13", "c": "17", "d": "19"})"},
};

ProgramRun run_snarkjs(const std::vector<std::string>& args, const fs::path& work_dir) {
  std::vector<std::string> argv{"snarkjs"};
  argv.insert(argv.end(), args.begin(), args.end());
  quarnel_testing::ProgramOptions options;
  options.work_dir = work_dir;
  options.env["PATH"] = quarnel_testing::toolchain_path();
  options.env["NODE_OPTIONS"] = std::string("--max-old-space-size=") + quarnel_testing::test_node_heap_mb;
  return quarnel_testing::run_program(argv, options);
}

// proof_<name>.json and public_<name>.json for each of kProofInputs, made by snarkjs
// with the tiny circuit's cached keys, and the key itself.
fs::path snarkjs_proofs() {
  const std::vector<fs::path> inputs{
      quarnel_testing::tiny_circuit_templates() / "main.circom",
      quarnel_testing::source_dir() / "toolchain" / "package-lock.json",
      quarnel_testing::source_dir() / "circuit-runner" / "commands" / "verify_pipeline_test.cpp"};
  return cached_directory("tiny-differential-proofs", inputs, [](const fs::path& output) {
    const fs::path keys = quarnel_testing::tiny_circuit_keys();
    const fs::path wasm = quarnel_testing::compiled_tiny_circuit() / "main_c_js" / "main_c.wasm";
    fs::copy_file(keys / "verifying" / "verification_key.json", output / "verification_key.json");
    for (const auto& [name, input] : kProofInputs) {
      write_file(output / ("input_" + name + ".json"), input);
      for (const std::vector<std::string>& args :
           {std::vector<std::string>{"wtns", "calculate", wasm.string(), "input_" + name + ".json", name + ".wtns"},
            std::vector<std::string>{"groth16", "prove", (keys / "proving" / "main_final.zkey").string(),
                                     name + ".wtns", "proof_" + name + ".json", "public_" + name + ".json"}}) {
        const ProgramRun run = run_snarkjs(args, output);
        if (run.exit_status != 0) throw std::runtime_error("snarkjs " + args[0] + " failed:\n" + run.out + run.err);
      }
    }
  });
}

// The three files of one verification, as JSON values to mutate.
struct Verification {
  json key;
  json proof;
  json public_inputs;
};

Verification genuine(const std::string& name) {
  const fs::path proofs = snarkjs_proofs();
  return {json::parse(read_file(proofs / "verification_key.json")),
          json::parse(read_file(proofs / ("proof_" + name + ".json"))),
          json::parse(read_file(proofs / ("public_" + name + ".json")))};
}

mpz_class integer(const json& decimal) { return mpz_class(decimal.get<std::string>()); }

std::string plus(const json& decimal, long addend, const mpz_class& modulus) {
  const mpz_class value = (integer(decimal) + addend) % modulus;
  return value.get_str();
}

std::string negated(const json& decimal) {
  const mpz_class value = (kBaseModulus - integer(decimal)) % kBaseModulus;
  return value.get_str();
}

void negate_g1(json& point) { point[1] = negated(point[1]); }
void negate_g2(json& point) { point[1] = json::array({negated(point[1][0]), negated(point[1][1])}); }

// A point of the twist outside G2, made by @noble/curves for the curve library's tests.
json point_outside_g2() {
  std::ifstream file(quarnel_testing::source_dir() / "bn254" / "testdata" / "vectors.json");
  json point = json::parse(file).at("g2").at("outside_subgroup").at(0);
  point.push_back(json::array({"1", "0"}));
  return point;
}

struct Case {
  std::string name;
  std::string proof = "first";
  std::function<void(Verification&)> change = [](Verification&) {};
  bool valid = false;
  // The error report of ours when it fails with one; {key} stands for the key's path.
  std::optional<std::string> report = std::nullopt;
};

const std::string off_curve = "point not on curve or wrong subgroup";

std::vector<Case> cases() {
  std::vector<Case> all{
      {.name = "first_proof", .valid = true},
      {.name = "second_proof", .proof = "second", .valid = true},
      {.name = "third_proof", .proof = "third", .valid = true},
      {.name = "a_and_b_negated",
       .change =
           [](Verification& v) {
             negate_g1(v.proof["pi_a"]);
             negate_g2(v.proof["pi_b"]);
           },
       .valid = true},
      // snarkjs reads leading zeros but not a "+" or underscores, which we accept too.
      {.name = "public_inputs_with_leading_zeros",
       .change =
           [](Verification& v) {
             v.public_inputs[1] = "0003";
             v.public_inputs[2] = "00005";
           },
       .valid = true},
      {.name = "inputs_a_and_b_swapped",
       .change = [](Verification& v) { std::swap(v.public_inputs[1], v.public_inputs[2]); }},
      {.name = "inputs_out_and_c_swapped",
       .change = [](Verification& v) { std::swap(v.public_inputs[0], v.public_inputs[3]); }},
      {.name = "proof_of_other_inputs",
       .change = [](Verification& v) { v.public_inputs = genuine("third").public_inputs; }},
      {.name = "a_from_another_proof",
       .change = [](Verification& v) { v.proof["pi_a"] = genuine("second").proof["pi_a"]; }},
      {.name = "b_from_another_proof",
       .change = [](Verification& v) { v.proof["pi_b"] = genuine("second").proof["pi_b"]; }},
      {.name = "c_from_another_proof",
       .change = [](Verification& v) { v.proof["pi_c"] = genuine("third").proof["pi_c"]; }},
      {.name = "a_negated", .change = [](Verification& v) { negate_g1(v.proof["pi_a"]); }},
      {.name = "b_negated", .change = [](Verification& v) { negate_g2(v.proof["pi_b"]); }},
      {.name = "c_negated", .change = [](Verification& v) { negate_g1(v.proof["pi_c"]); }},
      {.name = "one_input_more",
       .change = [](Verification& v) { v.public_inputs.push_back("0"); },
       .report = "Error: verification failed: malformed verifying key\n"},
      {.name = "one_input_fewer",
       .change = [](Verification& v) { v.public_inputs.erase(3); },
       .report = "Error: verification failed: malformed verifying key\n"},
      {.name = "a_off_the_curve",
       .change = [](Verification& v) { v.proof["pi_a"][1] = plus(v.proof["pi_a"][1], 1, kBaseModulus); },
       .report = "Error: pi_a\n\nCaused by:\n    " + off_curve + "\n"},
      {.name = "b_off_the_curve",
       .change = [](Verification& v) { v.proof["pi_b"][0][0] = plus(v.proof["pi_b"][0][0], 1, kBaseModulus); },
       .report = "Error: pi_b\n\nCaused by:\n    " + off_curve + "\n"},
      {.name = "c_off_the_curve",
       .change = [](Verification& v) { v.proof["pi_c"][0] = plus(v.proof["pi_c"][0], 1, kBaseModulus); },
       .report = "Error: pi_c\n\nCaused by:\n    " + off_curve + "\n"},
      {.name = "alpha_off_the_curve",
       .change = [](Verification& v) { v.key["vk_alpha_1"][1] = plus(v.key["vk_alpha_1"][1], 1, kBaseModulus); },
       .report = "Error: failed to load verification key from {key}\n\nCaused by:\n    0: vk_alpha_1\n    1: " +
                 off_curve + "\n"},
      {.name = "b_outside_g2",
       .change = [](Verification& v) { v.proof["pi_b"] = point_outside_g2(); },
       .report = "Error: pi_b\n\nCaused by:\n    " + off_curve + "\n"},
      {.name = "delta_outside_g2",
       .change = [](Verification& v) { v.key["vk_delta_2"] = point_outside_g2(); },
       .report = "Error: failed to load verification key from {key}\n\nCaused by:\n    0: vk_delta_2\n    1: " +
                 off_curve + "\n"},
      // A public input outside [0, r) names another value than the one proved; snarkjs
      // refuses it too ("Public inputs are not valid.").
      {.name = "input_plus_r",
       .change =
           [](Verification& v) {
             v.public_inputs[1] = mpz_class(integer(v.public_inputs[1]) + kScalarModulus).get_str();
           },
       .report = "Error: public input #1\n\nCaused by:\n    invalid Fr element: " +
                 mpz_class(3 + kScalarModulus).get_str() + "\n"},
      {.name = "input_as_negative",
       .proof = "second",
       .change = [](Verification& v) { v.public_inputs[1] = "-1"; },
       .report = "Error: public input #1\n\nCaused by:\n    invalid Fr element: -1\n"},
  };
  for (int i = 0; i < 4; ++i) {
    all.push_back({.name = "input_" + std::to_string(i) + "_changed", .change = [i](Verification& v) {
                     v.public_inputs[i] = plus(v.public_inputs[i], 1, kScalarModulus);
                   }});
  }
  return all;
}

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class AgainstSnarkjs : public testing::TestWithParam<Case> {};

TEST_P(AgainstSnarkjs, SameVerdict) {
  const Case& c = GetParam();
  Verification files = genuine(c.proof);
  c.change(files);
  quarnel_testing::TempDir dir;
  const fs::path key = dir / "verification_key.json";
  const fs::path proof = dir / "proof.json";
  const fs::path public_inputs = dir / "public.json";
  write_file(key, files.key.dump(1));
  write_file(proof, files.proof.dump(1));
  write_file(public_inputs, files.public_inputs.dump(1));

  const ProgramRun ours = quarnel_testing::run_runner(
      {"--workspace", (dir / "ws").string(), "--artifacts", (dir / "artifacts").string(), "verify", "--backend",
       "arkworks", "--verification-key", key.string(), "--public", public_inputs.string(), "--proof", proof.string()});
  const ProgramRun theirs =
      run_snarkjs({"groth16", "verify", key.string(), public_inputs.string(), proof.string()}, dir.path());
  const bool ours_valid = ours.exit_status == 0;
  const bool theirs_valid = theirs.out.find("OK!") != std::string::npos;

  if (ours_valid) {
    EXPECT_EQ(quarnel_testing::event_fields(ours.out),
              std::vector<std::string>{"backend=\"arkworks\" result=\"valid\""});
  }
  EXPECT_EQ(ours_valid, c.valid) << ours.err;
  EXPECT_EQ(theirs_valid, c.valid) << theirs.out << theirs.err;
  if (!c.valid) {
    std::string report = c.report.value_or("Error: arkworks verification failed\n");
    if (auto at = report.find("{key}"); at != std::string::npos) report.replace(at, 5, key.string());
    EXPECT_EQ(ours.exit_status, 1);
    EXPECT_EQ(ours.err, report);
  }
}

INSTANTIATE_TEST_SUITE_P(Tiny, AgainstSnarkjs, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& param_info) { return param_info.param.name; });

}  // namespace
