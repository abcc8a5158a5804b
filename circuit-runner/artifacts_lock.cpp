#include "circuit-runner/artifacts_lock.hpp"

#include <sys/stat.h>

#include <string>
#include <utility>

#include "common/paths.hpp"
#include "common/text_forms.hpp"

namespace quarnel_circuit_runner {

namespace {

namespace fs = std::filesystem;
using quarnel_common::DirectoryLock;
using quarnel_common::Result;

Result<DirectoryLock> hold(const fs::path& root, DirectoryLock::Mode mode) {
  const std::string shown = quarnel_common::display_path(root);
  std::optional<DirectoryLock> lock = QUARNEL_TRY(
      quarnel_common::with_context(DirectoryLock::try_acquire(root, mode), "failed to lock artifacts tree " + shown));
  if (!lock) {
    return quarnel_common::fail("artifacts tree " + shown +
                                " is in use by another run of compile, setup, generate-key or package-circuit; "
                                "run again once it has finished");
  }
  return std::move(*lock);
}

}  // namespace

Result<DirectoryLock> hold_artifacts_for_writing(const fs::path& root) {
  QUARNEL_TRY(quarnel_common::ensure_directory(root));
  return hold(root, DirectoryLock::Mode::exclusive);
}

Result<std::optional<DirectoryLock>> hold_artifacts_for_reading(const fs::path& root) {
  struct stat status {};
  if (::stat(root.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return std::nullopt;
  return std::optional<DirectoryLock>(QUARNEL_TRY(hold(root, DirectoryLock::Mode::shared)));
}

}  // namespace quarnel_circuit_runner
