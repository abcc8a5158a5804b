#include "circuit-runner/package/directory_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <utility>

namespace quarnel_circuit_runner::package {

using quarnel_common::fail_errno;
using quarnel_common::Result;

Result<std::optional<DirectoryLock>> DirectoryLock::try_acquire(const std::filesystem::path& directory) {
  // Close-on-exec, so no child outlives this process still holding the lock.
  DirectoryLock lock(QUARNEL_TRY(quarnel_common::FileDescriptor::open(directory, O_RDONLY | O_DIRECTORY)));
  while (::flock(lock.directory_.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return std::nullopt;
    if (errno != EINTR) return fail_errno(errno);
  }
  return std::optional<DirectoryLock>(std::move(lock));
}

}  // namespace quarnel_circuit_runner::package
