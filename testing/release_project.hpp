#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "testing/program.hpp"

// A project directory for whole-program packaging tests: artifacts/ holding one
// complete ceremony, small stand-in files beside the tiny circuit's real keys, and
// circom/VERSION.
namespace quarnel_testing {

// The six files every release holds, the constraint file and the keys among them the
// tiny circuit's real ones, then the powers-of-tau file the manifest names.
void write_artifacts_tree(const std::filesystem::path& artifacts_root);

class ReleaseProject {
 public:
  explicit ReleaseProject(const std::string& version_file_content = "1.2.0\n");

  const std::filesystem::path& root() const { return dir_.path(); }  // the runner's working directory
  std::filesystem::path artifacts() const { return root() / "artifacts"; }
  std::filesystem::path dist() const { return root() / "dist"; }
  std::filesystem::path archive() const { return dist() / "circuit-v1.2.0.tar.gz"; }

  // Puts another whole proving key of the tiny circuit, its first contribution, where
  // the final key stands, as a second ceremony would.
  void replace_proving_key() const;

  // Runs `quarnel-circuit-runner <args>` in the project directory.
  ProgramRun run(const std::vector<std::string>& args,
                 std::map<std::string, std::optional<std::string>> env = {}) const;

  // Makes the project a git repository with everything committed; returns the commit
  // as git itself reports it.
  std::string commit_all() const;
  std::string git(const std::vector<std::string>& args) const;

 private:
  TempDir dir_;
};

// A directory of stand-in programs to put first on PATH.
class StandIns {
 public:
  void add(const std::string& name, const std::string& body) const;
  // A program that records each call in <name>.called and fails.
  void add_forbidden(const std::string& name) const;
  bool called(const std::string& name) const;
  // The stand-ins first, then the test's own PATH.
  std::string path_first() const;
  const std::filesystem::path& dir() const { return dir_.path(); }

 private:
  TempDir dir_;
};

// The archive's member names as `tar -tzf` lists them, and one member's bytes.
std::vector<std::string> archive_members(const std::filesystem::path& archive);
std::string archive_member(const std::filesystem::path& archive, const std::string& member);
// The `tar -tvzf` lines; each begins with the member's type ("-" for a regular file,
// "l" for a symbolic link, "h" for a hard link).
std::vector<std::string> verbose_archive_listing(const std::filesystem::path& archive);

// The error report as the runner writes it for a message with no cause.
std::string error_report(const std::string& message);

}  // namespace quarnel_testing
