#include "testing/search_path.hpp"

#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace quarnel_testing {

namespace fs = std::filesystem;

fs::path find_on_path(const std::string& name) {
  const char* inherited = std::getenv("PATH");
  std::stringstream directories(inherited ? inherited : "");
  std::string directory;
  while (std::getline(directories, directory, ':')) {
    fs::path candidate = fs::path(directory.empty() ? "." : directory) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

fs::path directory_with_only(const fs::path& directory, const std::vector<std::string>& names) {
  fs::create_directories(directory);
  for (const std::string& name : names) {
    fs::path target = find_on_path(name);
    if (target.empty()) throw std::runtime_error(name + " is not on PATH");
    fs::create_symlink(target, directory / name);
  }
  return directory;
}

}  // namespace quarnel_testing
