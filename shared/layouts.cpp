#include "shared/layouts.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <initializer_list>
#include <system_error>

#include "common/paths.hpp"
#include "common/text_forms.hpp"

namespace quarnel_shared {

namespace fs = std::filesystem;
using quarnel_common::Result;

namespace {

// Creates `path` with every missing parent unless its status can be read (any kind
// of file counts as present). A directory made meanwhile by someone else is fine.
Result<void> ensure_directory(const fs::path& path) {
  if (quarnel_common::path_exists(path)) return {};
  std::error_code error;
  fs::create_directories(path, error);
  if (error && !fs::is_directory(path)) {
    return quarnel_common::fail_os("failed to create directory: " + quarnel_common::display_path(path),
                                   error.value());
  }
  return {};
}

Result<void> ensure_all(std::initializer_list<const fs::path*> paths) {
  for (const fs::path* path : paths) {
    if (auto created = ensure_directory(*path); !created) return created;
  }
  return {};
}

}  // namespace

ArtifactsLayout::ArtifactsLayout(const fs::path& root_path)
    : root(quarnel_common::make_absolute(root_path)),
      setup(root / "setup"),
      proving(root / "proving"),
      verifying(root / "verifying"),
      circuits(root / "circuits") {}

Result<void> ArtifactsLayout::ensure() const { return ensure_all({&root, &setup, &proving, &verifying, &circuits}); }

fs::path ArtifactsLayout::circuit_main_dir() const { return circuits / "main"; }

CircuitWorkspace CircuitWorkspace::with_templates(const fs::path& root, const fs::path& templates) {
  fs::path absolute_root = quarnel_common::make_absolute(root);
  fs::path absolute_templates = quarnel_common::make_absolute(templates);
  return CircuitWorkspace{absolute_root, absolute_templates, absolute_root / "inputs", absolute_root / "outputs"};
}

Result<void> CircuitWorkspace::ensure() const { return ensure_all({&root, &inputs, &outputs}); }

}  // namespace quarnel_shared
