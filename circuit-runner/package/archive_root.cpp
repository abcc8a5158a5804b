#include "circuit-runner/package/archive_root.hpp"

#include <string_view>

#include "common/text_forms.hpp"

namespace quarnel_circuit_runner::package {

namespace {

// Drops trailing "/" and "." components, which name no directory of their own. A
// leading "/" or "." stays: it is where the path starts.
std::string_view trim_trailing_non_components(std::string_view path) {
  const std::size_t start_length = (path.starts_with('/') || path == "." || path.starts_with("./")) ? 1 : 0;
  while (path.size() > start_length) {
    if (path.back() == '/') {
      path.remove_suffix(1);
      continue;
    }
    const std::size_t slash = path.rfind('/');
    const std::size_t last_start = slash == std::string_view::npos ? 0 : slash + 1;
    if (path.substr(last_start) != "." || last_start < start_length) break;
    path = path.substr(0, last_start);
  }
  return path;
}

}  // namespace

quarnel_common::Result<std::filesystem::path> archive_base_directory(const std::filesystem::path& artifacts_root) {
  const std::string_view path = trim_trailing_non_components(artifacts_root.native());
  const std::size_t slash = path.rfind('/');
  const std::size_t last_start = slash == std::string_view::npos ? 0 : slash + 1;
  if (path.substr(last_start) != "artifacts") {
    return quarnel_common::fail("the artifacts root must be a directory named `artifacts` (got " +
                                quarnel_common::display_path(artifacts_root) +
                                "); the archive stores paths under artifacts/ verbatim");
  }
  return std::filesystem::path(trim_trailing_non_components(path.substr(0, last_start)));
}

}  // namespace quarnel_circuit_runner::package
