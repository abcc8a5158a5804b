#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string_view>
#include <utility>

#include "common/error.hpp"

namespace quarnel_common {

// Owns one open file descriptor and closes it when it goes. Failures come back as the
// operating system's error alone, so each caller puts its own message on top.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
  FileDescriptor(FileDescriptor&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor();

  // Opens `path` with `flags` and close-on-exec, so that no child inherits the
  // descriptor; `mode` is a new file's permission bits before the file-creation mask.
  static Result<FileDescriptor> open(const std::filesystem::path& path, int flags, mode_t mode = 0);

  int get() const { return descriptor_; }

  // Closes now; closing an empty one does nothing. A file system may report a lost
  // write only here. Not retried on EINTR, which is no failure: Linux releases the
  // descriptor even then.
  Result<void> close();

 private:
  int descriptor_ = -1;
};

// Writes all of `bytes`, however many calls that takes.
Result<void> write_all(int descriptor, std::string_view bytes);

}  // namespace quarnel_common
