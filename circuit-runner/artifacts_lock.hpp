#pragma once

#include <filesystem>
#include <optional>

#include "common/directory_lock.hpp"
#include "common/error.hpp"

// One writer at a time on an artifacts tree. `compile`, `setup` and `generate-key`
// remove and replace the compiled circuit and the keys: a second writer would remove
// the first one's files under it, or both would report keys of which only one set is
// there. `package-circuit` reads the keys, and must not while a writer makes them.
// The lock is taken on the root directory itself and refused at once, never waited for.
namespace quarnel_circuit_runner {

// For a run that writes the tree: creates the root when it is missing, then holds the
// tree alone. Fails with "artifacts tree <root> is in use by another run; ..." while
// another run holds it.
quarnel_common::Result<quarnel_common::DirectoryLock> hold_artifacts_for_writing(const std::filesystem::path& root);

// For a run that reads the keys: holds the tree beside other readers; nothing when the
// root is not a directory, as then there is nothing to read. Fails as above while a
// writer holds it.
quarnel_common::Result<std::optional<quarnel_common::DirectoryLock>> hold_artifacts_for_reading(
    const std::filesystem::path& root);

}  // namespace quarnel_circuit_runner
