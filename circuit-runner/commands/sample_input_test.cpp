#include "circuit-runner/commands/sample_input.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "testing/openssl_tool.hpp"
#include "testing/program.hpp"
#include "testing/search_path.hpp"

namespace quarnel_circuit_runner::commands {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using quarnel_testing::event_fields;
using quarnel_testing::ProgramOptions;
using quarnel_testing::read_file;
using quarnel_testing::run_runner;
using quarnel_testing::TempDir;
using quarnel_testing::write_script;
using Texts = std::vector<std::string>;

std::vector<std::string> keys_of(const ordered_json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

std::string result_event(const fs::path& inputs, const std::string& backend) {
  return "sample input and metadata generated input_path=" + (inputs / "input.json").string() +
         " metadata_path=" + (inputs / "metadata.json").string() + " input_backend=" + backend;
}

// A `uv` stand-in that writes a small input.json at the path after --input and
// notes where and with what it ran.
void write_uv_stand_in(const fs::path& bin, const std::string& exit_status = "0") {
  write_script(bin / "uv",
               "printf '%s\\n' \"$PWD\" \"$@\" > \"$(dirname \"$0\")/uv-call\"\n"
               "[ \"$1 $2 $3\" = 'run gen-input --input' ] || exit 64\n"
               "printf '{\"from\": \"gen-input\"}' > \"$4\"\n"
               "echo generated\n"
               "exit " + exit_status + "\n");
}

// Runs in `work_dir` with `bin` (the stand-ins) searched first.
ProgramOptions with_stand_ins(const fs::path& bin, const fs::path& work_dir) {
  return {.work_dir = work_dir, .env = {{"NO_COLOR", "1"}, {"PATH", quarnel_testing::search_path_with_first(bin)}}};
}

TEST(SampleInputRust, WritesBothFilesAndLogsTheirPaths) {
  TempDir temp;
  const fs::path inputs = temp / "workspace" / "inputs";
  auto run = run_runner({"--workspace", (temp / "workspace").string(), "sample-input"});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(event_fields(run.out),
            (Texts{"input_path=" + (inputs / "input.json").string() + " metadata_path=" +
                       (inputs / "metadata.json").string(),
                   result_event(inputs, "Rust")}));
  EXPECT_TRUE(fs::is_directory(temp / "workspace" / "outputs"));

  const std::string input_text = read_file(inputs / "input.json");
  const std::string metadata_text = read_file(inputs / "metadata.json");
  ASSERT_FALSE(input_text.empty());
  ASSERT_FALSE(metadata_text.empty());
  EXPECT_EQ(input_text.back(), '}');
  EXPECT_EQ(metadata_text.back(), '}');
  EXPECT_TRUE(input_text.starts_with("{\n  \"message\": [\n    \"101\",\n    \"121\",\n")) << input_text.substr(0, 40);

  const ordered_json input = ordered_json::parse(input_text);
  const ordered_json metadata = ordered_json::parse(metadata_text);
  EXPECT_EQ(input.dump(2), input_text);
  EXPECT_EQ(metadata.dump(2), metadata_text);
  EXPECT_EQ(keys_of(input), (Texts{"message", "message_length", "modulus", "signature", "period", "nonce_l",
                                   "nonce_r", "expiry_time", "packed_ephemeral_pk", "user_rand", "aud_l", "aud_r",
                                   "packed_aud_value", "sub_l", "sub_r", "packed_authority_account", "salt",
                                   "packed_address"}));
  EXPECT_EQ(keys_of(metadata), (Texts{"jwt", "email", "nonce", "sub_id", "derived_address_hex", "mode", "header",
                                      "payload", "ephemeral_pk", "user_rand", "expiry_time", "authority_account",
                                      "address_salt"}));
  EXPECT_EQ(input["message_length"], "721");
  EXPECT_EQ(input["period"], "102");
  EXPECT_EQ(input["message"].size(), 1524u);
  EXPECT_EQ(input["modulus"].size(), 17u);
  EXPECT_EQ(input["expiry_time"], ordered_json::array({"1756186040"}));
  EXPECT_EQ((Texts{input["aud_l"], input["aud_r"], input["sub_l"], input["sub_r"], input["nonce_l"],
                   input["nonce_r"]}),
            (Texts{"155", "234", "236", "307", "309", "361"}));
  EXPECT_EQ(metadata["sub_id"], sample_subject_id);
  EXPECT_EQ(metadata["payload"]["sub"], sample_subject_id);
  EXPECT_EQ(metadata["mode"], "component_based");
  EXPECT_EQ(metadata["expiry_time"].dump(), "[184,69,173,104,0,0,0,0]");
}

// The token in metadata.json verifies, under openssl, against the modulus that
// input.json hands to the circuit.
TEST(SampleInputRust, TokenVerifiesUnderTheModulusOfInputJson) {
  TempDir temp;
  auto run = run_runner({"--workspace", temp.path().string(), "sample-input"});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const ordered_json input = ordered_json::parse(read_file(temp / "inputs" / "input.json"));
  const ordered_json metadata = ordered_json::parse(read_file(temp / "inputs" / "metadata.json"));

  mpz_class modulus;
  for (auto limb = input["modulus"].rbegin(); limb != input["modulus"].rend(); ++limb) {
    modulus = (modulus << 121) + mpz_class(limb->get<std::string>());
  }
  const std::string jwt = metadata["jwt"];
  const std::size_t last_dot = jwt.rfind('.');
  const std::string signing_input = jwt.substr(0, last_dot);
  const auto signature = quarnel_testing::openssl_base64url_decode(jwt.substr(last_dot + 1));
  ASSERT_EQ(signature.size(), 256u);
  const std::span<const std::uint8_t> message(reinterpret_cast<const std::uint8_t*>(signing_input.data()),
                                              signing_input.size());
  EXPECT_TRUE(quarnel_testing::openssl_verifies_rs256(modulus, message, signature));
  for (std::size_t i = 0; i < signing_input.size(); ++i) {
    ASSERT_EQ(input["message"][i], std::to_string(static_cast<unsigned char>(signing_input[i]))) << i;
  }
}

TEST(SampleInputRust, TwoRunsWriteIdenticalFiles) {
  TempDir temp;
  ASSERT_EQ(run_runner({"--workspace", (temp / "first").string(), "sample-input"}).exit_status, 0);
  ASSERT_EQ(run_runner({"--workspace", (temp / "second").string(), "sample-input"}).exit_status, 0);
  for (const char* name : {"input.json", "metadata.json"}) {
    EXPECT_EQ(read_file(temp / "first" / "inputs" / name), read_file(temp / "second" / "inputs" / name)) << name;
  }
}

TEST(SampleInputRust, DryRunWritesNothing) {
  TempDir temp;
  const fs::path inputs = temp / "workspace" / "inputs";
  auto run = run_runner({"--workspace", (temp / "workspace").string(), "--dry-run", "sample-input"});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(event_fields(run.out),
            (Texts{"dry run - no files generated input_path=" + (inputs / "input.json").string() +
                       " metadata_path=" + (inputs / "metadata.json").string(),
                   result_event(inputs, "Rust")}));
  EXPECT_FALSE(fs::exists(temp / "workspace"));
}

TEST(SampleInputRust, RelativeWorkspaceGivesAbsolutePaths) {
  TempDir temp;
  auto run = run_runner({"--workspace", "ws", "sample-input"}, {.work_dir = temp.path(), .env = {}});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(event_fields(run.out).back(), result_event(temp / "ws" / "inputs", "Rust"));
  EXPECT_TRUE(fs::exists(temp / "ws" / "inputs" / "metadata.json"));
}

// Neither file is written unless both places can take their file.
TEST(SampleInputRust, MetadataThatCannotBeWrittenStopsTheRunBeforeAnyWrite) {
  TempDir temp;
  const fs::path inputs = temp / "inputs";
  fs::create_directories(inputs / "metadata.json");
  auto run = run_runner({"--workspace", temp.path().string(), "sample-input"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err, "Error: failed to write file: " + (inputs / "metadata.json").string() +
                         "\n\nCaused by:\n    Is a directory (os error 21)\n");
  EXPECT_EQ(run.out, "");
  EXPECT_FALSE(fs::exists(inputs / "input.json"));
}

TEST(SampleInputRust, WorkspaceThatCannotBeCreated) {
  TempDir temp;
  quarnel_testing::write_file(temp / "taken", "");
  auto run = run_runner({"--workspace", (temp / "taken").string(), "sample-input"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err, "Error: failed to create directory: " + (temp / "taken" / "inputs").string() +
                         "\n\nCaused by:\n    Not a directory (os error 20)\n");
}

TEST(SampleInputPython, DryRunNeedsUv) {
  TempDir temp;
  // `which` itself stays reachable; nothing else is on this PATH.
  quarnel_testing::directory_with_only(temp / "bin", {"which"});
  auto run = run_runner({"--workspace", (temp / "ws").string(), "--dry-run", "sample-input", "--backend", "python"},
                        {.work_dir = temp.path(), .env = {{"PATH", (temp / "bin").string()}}});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err, "Error: command `uv` not found; ensure it is in PATH\n");
  EXPECT_EQ(run.out, "");
  EXPECT_FALSE(fs::exists(temp / "ws"));
}

TEST(SampleInputPython, DryRunAnnouncesNothingAndRunsNothing) {
  TempDir temp;
  write_uv_stand_in(temp / "bin");
  const fs::path inputs = temp / "ws" / "inputs";
  auto run = run_runner({"--workspace", (temp / "ws").string(), "--dry-run", "sample-input", "--backend", "python"},
                        with_stand_ins(temp / "bin", temp.path()));
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(event_fields(run.out),
            (Texts{"dry run - command not executed python_input=" + (inputs / "input.json").string() +
                       " python_metadata=" + (inputs / "metadata.json").string(),
                   result_event(inputs, "Python")}));
  EXPECT_FALSE(fs::exists(temp / "bin" / "uv-call"));
  EXPECT_FALSE(fs::exists(temp / "ws"));
}

TEST(SampleInputPython, GeneratorWritesInputAndMetadataComesFromHere) {
  TempDir temp;
  write_uv_stand_in(temp / "bin");
  fs::create_directories(temp / "cwd");
  const fs::path inputs = temp / "ws" / "inputs";
  auto run = run_runner({"--workspace", (temp / "ws").string(), "sample-input", "--backend", "python"},
                        with_stand_ins(temp / "bin", temp / "cwd"));
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const std::string input_path = (inputs / "input.json").string();
  const std::string staged_input = quarnel_testing::temporary_name(inputs / "input.json").string();
  Texts events = event_fields(run.out);
  for (std::string& event : events) event = quarnel_testing::with_temporary_names_generic(event);
  EXPECT_EQ(events,
            (Texts{"prepared command program=\"uv\" args=[\"run\", \"gen-input\", \"--input\", \"" + staged_input +
                       "\"] work_dir=" + (temp / "cwd").string() + " execute=true",
                   "stdout=generated\n",
                   "python_input=" + input_path + " python_metadata=" + (inputs / "metadata.json").string(),
                   result_event(inputs, "Python")}));
  EXPECT_EQ(quarnel_testing::with_temporary_names_generic(read_file(temp / "bin" / "uv-call")),
            (temp / "cwd").string() + "\nrun\ngen-input\n--input\n" + staged_input + "\n");
  EXPECT_EQ(quarnel_testing::entries_of(inputs), (Texts{"input.json", "metadata.json"}));
  EXPECT_EQ(read_file(inputs / "input.json"), "{\"from\": \"gen-input\"}");
  const ordered_json metadata = ordered_json::parse(read_file(inputs / "metadata.json"));
  EXPECT_EQ(metadata["sub_id"], sample_subject_id);
  EXPECT_EQ(keys_of(metadata).size(), 13u);
}

// What the generator wrote before it failed is not taken for its result.
TEST(SampleInputPython, FailingGeneratorLeavesNeitherFile) {
  TempDir temp;
  write_uv_stand_in(temp / "bin", "3");
  auto run = run_runner({"--workspace", (temp / "ws").string(), "sample-input", "--backend", "python"},
                        with_stand_ins(temp / "bin", temp.path()));
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err, "Error: command failed: \"uv\"\nstdout: generated\n\nstderr: \n");
  EXPECT_TRUE(fs::exists(temp / "bin" / "uv-call"));
  EXPECT_FALSE(fs::exists(temp / "ws" / "inputs" / "input.json"));
  EXPECT_FALSE(fs::exists(temp / "ws" / "inputs" / "metadata.json"));
}

// With its current directory gone, the generator is started in ".".
TEST(SampleInputPython, RemovedCurrentDirectory) {
  TempDir temp;
  write_uv_stand_in(temp / "bin");
  fs::create_directories(temp / "gone");
  const std::string script = "cd '" + (temp / "gone").string() + "' && rmdir '" + (temp / "gone").string() +
                             "' && exec '" + quarnel_testing::runner_binary().string() + "' --workspace '" +
                             (temp / "ws").string() + "' sample-input --backend python";
  auto run = quarnel_testing::run_program({"sh", "-c", script}, with_stand_ins(temp / "bin", temp.path()));
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const Texts events = event_fields(run.out);
  ASSERT_FALSE(events.empty());
  EXPECT_TRUE(events.front().ends_with(" work_dir=. execute=true")) << events.front();
  EXPECT_TRUE(fs::exists(temp / "ws" / "inputs" / "metadata.json"));
}

}  // namespace
}  // namespace quarnel_circuit_runner::commands
