#include "common/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/file_descriptor.hpp"

namespace quarnel_common {

namespace fs = std::filesystem;

namespace {

// Opens with `flags`, writes all of `content` and closes, reporting a failed close too.
Result<void> write_and_close(const fs::path& path, int flags, std::string_view content) {
  FileDescriptor file = QUARNEL_TRY(FileDescriptor::open(path, O_WRONLY | O_CREAT | flags, 0666));
  QUARNEL_TRY(write_all(file.get(), content));
  return file.close();
}

}  // namespace

Result<std::string> read_whole_file(const fs::path& path) {
  const FileDescriptor file = QUARNEL_TRY(FileDescriptor::open(path, O_RDONLY));
  std::string content;
  struct stat status {};
  if (::fstat(file.get(), &status) == 0 && status.st_size > 0) {
    content.reserve(static_cast<std::size_t>(status.st_size));
  }
  char chunk[65536];
  while (true) {
    const ssize_t count = ::read(file.get(), chunk, sizeof chunk);
    if (count < 0) {
      if (errno == EINTR) continue;
      return fail_errno(errno);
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
  if (::mkdir(path.c_str(), 0777) != 0) return fail_errno(errno);
  return {};
}

Result<void> remove_file_if_present(const fs::path& path) {
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return {};
  return fail_errno(errno);
}

Result<DirectoryReader> DirectoryReader::open(const fs::path& path) {
  DIR* directory = ::opendir(path.c_str());
  if (directory == nullptr) return fail_errno(errno);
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
      if (errno != 0) return fail_errno(errno);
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
  if (::fstatat(::dirfd(directory_), entry.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return fail_errno(errno);
  return S_ISREG(status.st_mode);
}

}  // namespace quarnel_common
