#include "common/paths.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "common/ending_signals.hpp"
#include "common/file_io.hpp"
#include "common/text_forms.hpp"

namespace quarnel_common {

std::optional<std::filesystem::path> current_directory() {
  std::string buffer(256, '\0');
  while (true) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
      buffer.resize(std::char_traits<char>::length(buffer.c_str()));
      return std::filesystem::path(buffer);
    }
    if (errno != ERANGE) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
}

std::filesystem::path make_absolute(const std::filesystem::path& path) {
  if (path.is_absolute()) return path;
  auto directory = current_directory();
  if (!directory) return path;
  return *directory / path;
}

std::filesystem::path make_absolute_or_dot(const std::filesystem::path& path) {
  if (path.is_absolute()) return path;
  return current_directory().value_or(".") / path;
}

namespace {

bool names_directory(const std::filesystem::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// mkdir first and the parents only when it reports them missing, so the error kept
// is the one of the directory that could not be made.
int make_directory_chain(const std::filesystem::path& directory) {
  if (directory.empty()) return 0;
  if (::mkdir(directory.c_str(), 0777) == 0) return 0;
  int error = errno;
  if (error != ENOENT) return names_directory(directory) ? 0 : error;

  const std::filesystem::path parent = directory.parent_path();
  if (parent == directory) return error;
  if (int parent_error = make_directory_chain(parent); parent_error != 0) return parent_error;

  if (::mkdir(directory.c_str(), 0777) == 0) return 0;
  error = errno;
  return names_directory(directory) ? 0 : error;
}

}  // namespace

Result<void> create_directory_chain(const std::filesystem::path& directory) {
  QUARNEL_TRY(ending_signals::interruption_point());
  if (int error = make_directory_chain(directory); error != 0) return fail_errno(error);
  return {};
}

Result<void> create_output_directory(const std::filesystem::path& directory) {
  return with_context(create_directory_chain(directory),
                      "failed to create output directory: " + display_path(directory));
}

Result<void> ensure_directory(const std::filesystem::path& directory) {
  if (path_exists(directory)) return {};
  return with_context(create_directory_chain(directory), "failed to create directory: " + display_path(directory));
}

bool path_exists(const std::filesystem::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0;
}

bool holds_content(const std::filesystem::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0;
}

std::string missing_file_message(const std::filesystem::path& path) {
  return "missing required file: " + display_path(path);
}

Result<void> require_file(const std::filesystem::path& path) {
  if (!path_exists(path)) return fail(missing_file_message(path));
  return {};
}

Result<void> remove_stale_file(const std::filesystem::path& path, const std::string& failure_message) {
  QUARNEL_TRY(ending_signals::interruption_point());
  return with_context(remove_file_if_present(path), failure_message + display_path(path));
}

}  // namespace quarnel_common
