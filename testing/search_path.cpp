#include "testing/search_path.hpp"

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace quarnel_testing {

namespace fs = std::filesystem;

std::string inherited_search_path() {
  const char* inherited = std::getenv("PATH");
  return inherited ? inherited : "";
}

fs::path find_in_search_path(const std::string& name, std::string_view search_path) {
  while (true) {
    const std::size_t colon = search_path.find(':');
    const std::string_view directory = search_path.substr(0, colon);
    const fs::path candidate = fs::path(directory.empty() ? "." : directory) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string_view::npos) return {};
    search_path.remove_prefix(colon + 1);
  }
}

fs::path find_on_path(const std::string& name) { return find_in_search_path(name, inherited_search_path()); }

std::string search_path_with_first(const fs::path& directory) {
  return directory.string() + ":" + inherited_search_path();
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
