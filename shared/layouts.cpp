#include "shared/layouts.hpp"

#include <initializer_list>

#include "common/paths.hpp"

namespace quarnel_shared {

namespace fs = std::filesystem;
using quarnel_common::Result;

namespace {

Result<void> ensure_all(std::initializer_list<const fs::path*> paths) {
  for (const fs::path* path : paths) {
    if (auto created = quarnel_common::ensure_directory(*path); !created) return created;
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
