#pragma once

#include <filesystem>
#include <optional>

#include "common/error.hpp"
#include "common/file_descriptor.hpp"

namespace quarnel_common {

// An advisory lock on a directory, held until the object goes: exclusive for one
// writer, shared among readers. It is taken on the directory's own descriptor, so it
// leaves no file behind, and the kernel drops it when the process ends, however it
// ends.
class DirectoryLock {
 public:
  enum class Mode { exclusive, shared };

  // Takes the lock without waiting: nothing when another process holds it in a mode
  // that excludes `mode`; the operating system's error alone when the directory cannot
  // be opened or locked.
  static Result<std::optional<DirectoryLock>> try_acquire(const std::filesystem::path& directory,
                                                          Mode mode = Mode::exclusive);

 private:
  explicit DirectoryLock(FileDescriptor directory) : directory_(std::move(directory)) {}
  FileDescriptor directory_;
};

}  // namespace quarnel_common
