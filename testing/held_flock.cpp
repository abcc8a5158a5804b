#include "testing/held_flock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace quarnel_testing {

HeldFlock::HeldFlock(const std::filesystem::path& directory, int operation)
    : descriptor_(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  if (descriptor_ < 0 || ::flock(descriptor_, operation | LOCK_NB) != 0) {
    const int error = errno;
    if (descriptor_ >= 0) ::close(descriptor_);
    throw std::runtime_error("failed to lock " + directory.string() + ": " + std::strerror(error));
  }
}

HeldFlock::~HeldFlock() { ::close(descriptor_); }

}  // namespace quarnel_testing
