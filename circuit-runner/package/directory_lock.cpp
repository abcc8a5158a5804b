#include "circuit-runner/package/directory_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace quarnel_circuit_runner::package {

using quarnel_common::Error;
using quarnel_common::Result;

Result<std::optional<DirectoryLock>> DirectoryLock::try_acquire(const std::filesystem::path& directory) {
  // Close-on-exec, so no child outlives this process still holding the lock.
  const int descriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return std::unexpected(Error::from_errno(errno));
  DirectoryLock lock(descriptor);
  while (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return std::nullopt;
    if (errno != EINTR) return std::unexpected(Error::from_errno(errno));
  }
  return std::optional<DirectoryLock>(std::move(lock));
}

DirectoryLock::DirectoryLock(DirectoryLock&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)) {}

DirectoryLock::~DirectoryLock() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

}  // namespace quarnel_circuit_runner::package
