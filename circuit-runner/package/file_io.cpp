#include "circuit-runner/package/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quarnel_circuit_runner::package {

namespace fs = std::filesystem;
using quarnel_common::Error;
using quarnel_common::Result;

namespace {

std::unexpected<Error> os_error(int error_number) { return std::unexpected(Error::from_errno(error_number)); }

struct FileCloser {
  int fd;
  ~FileCloser() { ::close(fd); }
};

// Opens with `flags`, writes all of `content` and closes, reporting a failed close too.
Result<void> write_and_close(const fs::path& path, int flags, std::string_view content) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0666);
  if (fd < 0) return os_error(errno);
  while (!content.empty()) {
    const ssize_t count = ::write(fd, content.data(), content.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return os_error(error);
    }
    content.remove_prefix(static_cast<std::size_t>(count));
  }
  // A network file system or a full quota may report a lost write only here. Linux
  // releases the descriptor even when close is interrupted, so EINTR is no failure.
  if (::close(fd) != 0 && errno != EINTR) return os_error(errno);
  return {};
}

}  // namespace

Result<std::string> read_whole_file(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return os_error(errno);
  const FileCloser closer{fd};
  std::string content;
  char chunk[8192];
  while (true) {
    const ssize_t count = ::read(fd, chunk, sizeof chunk);
    if (count < 0) {
      if (errno == EINTR) continue;
      return os_error(errno);
    }
    if (count == 0) return content;
    content.append(chunk, static_cast<std::size_t>(count));
  }
}

Result<void> write_whole_file(const fs::path& path, std::string_view content) {
  return write_and_close(path, O_TRUNC, content);
}

Result<void> write_new_file(const fs::path& path, std::string_view content) {
  // With O_EXCL a link at the path is never followed, even one pointing nowhere.
  return write_and_close(path, O_EXCL, content);
}

Result<void> create_new_directory(const fs::path& path) {
  if (::mkdir(path.c_str(), 0777) != 0) return os_error(errno);
  return {};
}

Result<void> remove_file_if_present(const fs::path& path) {
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return {};
  return os_error(errno);
}

Result<DirectoryReader> DirectoryReader::open(const fs::path& path) {
  DIR* directory = ::opendir(path.c_str());
  if (directory == nullptr) return os_error(errno);
  return DirectoryReader(directory);
}

DirectoryReader::DirectoryReader(DirectoryReader&& other) noexcept : directory_(other.directory_) {
  other.directory_ = nullptr;
}

DirectoryReader::~DirectoryReader() {
  if (directory_ != nullptr) ::closedir(directory_);
}

Result<std::optional<DirectoryEntry>> DirectoryReader::next() {
  while (true) {
    errno = 0;
    const dirent* entry = ::readdir(directory_);
    if (entry == nullptr) {
      if (errno != 0) return os_error(errno);
      return std::nullopt;
    }
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    return DirectoryEntry{std::string(name), entry->d_type};
  }
}

Result<bool> DirectoryReader::is_regular_file(const DirectoryEntry& entry) const {
  if (entry.type != DT_UNKNOWN) return entry.type == DT_REG;
  // Some file systems leave the type out of the listing; ask for it without following links.
  struct stat status {};
  if (::fstatat(::dirfd(directory_), entry.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return os_error(errno);
  return S_ISREG(status.st_mode);
}

}  // namespace quarnel_circuit_runner::package
