#include "common/paths.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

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

bool path_exists(const std::filesystem::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0;
}

}  // namespace quarnel_common
