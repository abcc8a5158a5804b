#include "circuit-runner/commands/directory_tree.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <utility>

namespace quarnel_circuit_runner::commands {

namespace fs = std::filesystem;

namespace {

bool names_directory(const fs::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// mkdir first and the parents only when it reports them missing, so the error kept
// is the one of the directory that could not be made (a regular file in the way
// reads "File exists", a file among the parents "Not a directory").
int make_directory_tree(const fs::path& directory) {
  if (directory.empty()) return 0;
  if (::mkdir(directory.c_str(), 0777) == 0) return 0;
  int error = errno;
  if (error != ENOENT) return names_directory(directory) ? 0 : error;

  const fs::path parent = directory.parent_path();
  if (parent == directory) return error;
  if (int parent_error = make_directory_tree(parent); parent_error != 0) return parent_error;

  if (::mkdir(directory.c_str(), 0777) == 0) return 0;
  error = errno;
  return names_directory(directory) ? 0 : error;
}

}  // namespace

quarnel_common::Result<void> create_directory_tree(const fs::path& directory, std::string failure_message) {
  if (int error = make_directory_tree(directory); error != 0) {
    return quarnel_common::fail_os(std::move(failure_message), error);
  }
  return {};
}

}  // namespace quarnel_circuit_runner::commands
