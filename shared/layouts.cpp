#include "shared/layouts.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <initializer_list>

#include "common/paths.hpp"
#include "common/text_forms.hpp"

namespace quarnel_shared {

namespace fs = std::filesystem;
using quarnel_common::Result;

namespace {

bool is_existing_directory(const fs::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// mkdir for `path` and, when that finds a parent missing, for each missing parent
// first; 0777 less the file-creation mask. A directory that is there when mkdir
// fails, made meanwhile by someone else, counts as created. Returns the errno of the
// first failed creation, or 0.
int create_with_parents(const fs::path& path) {
  if (path.empty() || ::mkdir(path.c_str(), 0777) == 0) return 0;
  int error = errno;
  if (error == ENOENT) {
    const fs::path parent = path.parent_path();
    if (parent == path) return error;
    if (int parent_error = create_with_parents(parent); parent_error != 0) return parent_error;
    if (::mkdir(path.c_str(), 0777) == 0) return 0;
    error = errno;
  }
  return is_existing_directory(path) ? 0 : error;
}

// Any kind of file whose status can be read counts as present; everything else
// (missing, a dangling link, an unsearchable parent) is created, so that mkdir
// reports what is in the way.
Result<void> ensure_directory(const fs::path& path) {
  if (quarnel_common::path_exists(path)) return {};
  if (int error = create_with_parents(path); error != 0) {
    return quarnel_common::fail_os("failed to create directory: " + quarnel_common::display_path(path), error);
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
