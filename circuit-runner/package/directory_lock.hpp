#pragma once

#include <filesystem>
#include <optional>

#include "common/error.hpp"
#include "common/file_descriptor.hpp"

namespace quarnel_circuit_runner::package {

// An exclusive advisory lock on a directory, held until the object goes. It is taken
// on the directory's own descriptor, so it leaves no file behind, and the kernel drops
// it when the process ends, however it ends.
class DirectoryLock {
 public:
  // Takes the lock without waiting: nothing when another process holds it; the
  // operating system's error alone when the directory cannot be opened or locked.
  static quarnel_common::Result<std::optional<DirectoryLock>> try_acquire(const std::filesystem::path& directory);

 private:
  explicit DirectoryLock(quarnel_common::FileDescriptor directory) : directory_(std::move(directory)) {}
  quarnel_common::FileDescriptor directory_;
};

}  // namespace quarnel_circuit_runner::package
