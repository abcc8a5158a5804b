#include "testing/release_project.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "testing/powers_of_tau.hpp"
#include "testing/search_path.hpp"

namespace quarnel_testing {

namespace fs = std::filesystem;

void write_artifacts_tree(const fs::path& artifacts_root) {
  write_file(artifacts_root / "circuits/main/main_c_cpp/Makefile", "main_c: main_c.cpp\n");
  write_file(artifacts_root / "circuits/main/main_c_cpp/main_c.cpp", "int main() { return 0; }\n");
  write_file(artifacts_root / "circuits/main/main_c_cpp/main_c.dat", std::string("\x00\x01\x02\xff", 4));
  // package-circuit makes sure the keys are whole and made for the circuit, so these
  // are the tiny circuit's real ones.
  fs::copy_file(compiled_tiny_circuit() / "main_c.r1cs", artifacts_root / "circuits/main/main_c.r1cs");
  const fs::path keys = tiny_circuit_keys();
  for (const char* key : {"proving/main_final.zkey", "verifying/verification_key.json"}) {
    fs::create_directories((artifacts_root / key).parent_path());
    fs::copy_file(keys / key, artifacts_root / key);
  }
  write_file(artifacts_root / "setup/ppot_0080_21.ptau", "ptau\n");
}

ReleaseProject::ReleaseProject(const std::string& version_file_content) {
  write_artifacts_tree(artifacts());
  write_file(root() / "circom/VERSION", version_file_content);
}

void ReleaseProject::replace_proving_key() const {
  fs::copy_file(tiny_circuit_keys() / "proving/main_0001.zkey", artifacts() / "proving/main_final.zkey",
                fs::copy_options::overwrite_existing);
}

ProgramRun ReleaseProject::run(const std::vector<std::string>& args,
                               std::map<std::string, std::optional<std::string>> env) const {
  return run_runner(args, {.work_dir = root(), .env = std::move(env)});
}

std::string ReleaseProject::git(const std::vector<std::string>& args) const {
  std::vector<std::string> argv{"git", "-c", "user.name=Ceremony", "-c", "user.email=ceremony@example.org",
                                "-c", "init.defaultBranch=main"};
  argv.insert(argv.end(), args.begin(), args.end());
  auto run = run_program(argv, {.work_dir = root(), .env = {}});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  return run.out;
}

std::string ReleaseProject::commit_all() const {
  git({"init", "-q"});
  git({"add", "-A"});
  git({"commit", "-q", "-m", "ceremony"});
  std::string commit = git({"rev-parse", "HEAD"});
  while (!commit.empty() && commit.back() == '\n') commit.pop_back();
  return commit;
}

void StandIns::add(const std::string& name, const std::string& body) const {
  write_script(dir() / name, body);
}

void StandIns::add_forbidden(const std::string& name) const {
  add(name, "echo called >> '" + (dir() / (name + ".called")).string() + "'\nexit 97\n");
}

bool StandIns::called(const std::string& name) const { return fs::exists(dir() / (name + ".called")); }

std::string StandIns::path_first() const { return search_path_with_first(dir()); }

namespace {

std::vector<std::string> tar_listing(const std::string& list_option, const fs::path& archive) {
  auto run = run_program({"tar", list_option, archive.string()});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < run.out.size();) {
    const std::size_t end = run.out.find('\n', start);
    lines.push_back(run.out.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace

std::vector<std::string> archive_members(const fs::path& archive) { return tar_listing("-tzf", archive); }

std::vector<std::string> verbose_archive_listing(const fs::path& archive) { return tar_listing("-tvzf", archive); }

std::string archive_member(const fs::path& archive, const std::string& member) {
  auto run = run_program({"tar", "-xzOf", archive.string(), member});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  return run.out;
}

std::string error_report(const std::string& message) { return "Error: " + message + "\n"; }

}  // namespace quarnel_testing
