#include "shared/directories.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "common/text_forms.hpp"

namespace quarnel_shared {

namespace fs = std::filesystem;

namespace {

bool is_existing_directory(const fs::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Tries the directory itself first and walks up only when a parent is missing, so
// the error that comes back is the one the deepest failing mkdir saw: a regular file
// in the way reads "File exists" or "Not a directory", as the system says it. A
// directory that is there already, or was made meanwhile, is fine.
int make_chain(const fs::path& directory) {
  if (directory.empty()) return 0;
  if (::mkdir(directory.c_str(), 0777) == 0) return 0;
  int error = errno;
  fs::path parent = directory.parent_path();
  if (error == ENOENT && parent != directory) {
    if (int parent_error = make_chain(parent); parent_error != 0) return parent_error;
    if (::mkdir(directory.c_str(), 0777) == 0) return 0;
    error = errno;
  }
  return is_existing_directory(directory) ? 0 : error;
}

}  // namespace

quarnel_common::Result<void> create_directory_chain(const fs::path& directory) {
  if (int error = make_chain(directory); error != 0) {
    return quarnel_common::fail_os("failed to create directory: " + quarnel_common::display_path(directory), error);
  }
  return {};
}

}  // namespace quarnel_shared
