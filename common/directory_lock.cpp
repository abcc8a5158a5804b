#include "common/directory_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <utility>

namespace quarnel_common {

Result<std::optional<DirectoryLock>> DirectoryLock::try_acquire(const std::filesystem::path& directory, Mode mode) {
  // Close-on-exec, so no child outlives this process still holding the lock.
  DirectoryLock lock(QUARNEL_TRY(FileDescriptor::open(directory, O_RDONLY | O_DIRECTORY)));
  const int operation = (mode == Mode::exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  while (::flock(lock.directory_.get(), operation) != 0) {
    if (errno == EWOULDBLOCK) return std::nullopt;
    if (errno != EINTR) return fail_errno(errno);
  }
  return std::optional<DirectoryLock>(std::move(lock));
}

}  // namespace quarnel_common
