#include "common/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "common/ending_signals.hpp"
#include "common/file_descriptor.hpp"
#include "common/staged_files.hpp"
#include "common/text_forms.hpp"

namespace quarnel_common {

namespace fs = std::filesystem;

Result<std::string> read_whole_file(const fs::path& path, std::uint64_t size_limit) {
  // Without O_NONBLOCK, open() of a FIFO waits for a writer; reads of a regular file
  // ignore the flag.
  const FileDescriptor file = QUARNEL_TRY(FileDescriptor::open(path, O_RDONLY | O_NONBLOCK));
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return fail_errno(errno);
  // What read() says of a directory, as a reader of one has always been told.
  if (S_ISDIR(status.st_mode)) return fail_errno(EISDIR);
  if (!S_ISREG(status.st_mode)) return fail(display_path(path) + " is not a regular file");
  const auto size = static_cast<std::uint64_t>(status.st_size);
  if (size > size_limit) {
    return fail(fmt::format("{} is too large: {} bytes, more than {}", display_path(path), size, size_limit));
  }
  std::string content;
  content.reserve(size);
  char chunk[65536];
  while (true) {
    // A file as large as the limit allows takes a while to read; Ctrl-C must not wait.
    QUARNEL_TRY(ending_signals::interruption_point());
    // One byte past the limit is enough to tell a file that grew beyond it.
    const std::uint64_t room = size_limit - content.size();
    const std::size_t wanted = room < sizeof chunk ? static_cast<std::size_t>(room) + 1 : sizeof chunk;
    const ssize_t count = ::read(file.get(), chunk, wanted);
    if (count < 0) {
      if (errno == EINTR) continue;
      return fail_errno(errno);
    }
    if (count == 0) return content;
    content.append(chunk, static_cast<std::size_t>(count));
    if (content.size() > size_limit) {
      return fail(fmt::format("{} is too large: more than {} bytes", display_path(path), size_limit));
    }
  }
}

namespace {

Result<void> write_durably_and_rename(FileDescriptor file, const fs::path& temporary, const fs::path& path,
                                      std::optional<mode_t> permissions, std::string_view content) {
  if (permissions && ::fchmod(file.get(), *permissions) != 0) return fail_errno(errno);
  QUARNEL_TRY(write_all(file.get(), content));
  // Renamed before its data reached the disk, the file could come back empty after a crash.
  if (::fsync(file.get()) != 0) return fail_errno(errno);
  QUARNEL_TRY(file.close());
  if (::rename(temporary.c_str(), path.c_str()) != 0) return fail_errno(errno);
  return {};
}

}  // namespace

std::optional<mode_t> permissions_to_keep(const fs::path& path) {
  struct stat replaced {};
  if (::lstat(path.c_str(), &replaced) != 0 || !S_ISREG(replaced.st_mode)) return std::nullopt;
  return replaced.st_mode & 07777;
}

Result<void> replace_file(const fs::path& path, std::string_view content) {
  QUARNEL_TRY(ending_signals::interruption_point());
  QUARNEL_TRY(replaceable(path));
  const std::optional<mode_t> permissions = permissions_to_keep(path);
  remove_stale_temporaries(path);

  for (unsigned attempt = 0;; ++attempt) {
    const fs::path temporary = temporary_beside(path);
    const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0) {
      // A name left by a killed process that had our pid; another one will do.
      if (errno == EEXIST && attempt < 16) continue;
      return fail_errno(errno);
    }
    Result<void> written =
        write_durably_and_rename(FileDescriptor(descriptor), temporary, path, permissions, content);
    if (!written) ::unlink(temporary.c_str());
    return written;
  }
}

Result<void> write_new_file(const fs::path& path, std::string_view content) {
  QUARNEL_TRY(ending_signals::interruption_point());
  // With O_EXCL a link at the path is never followed, even one pointing nowhere.
  FileDescriptor file = QUARNEL_TRY(FileDescriptor::open(path, O_WRONLY | O_CREAT | O_EXCL, 0666));
  QUARNEL_TRY(write_all(file.get(), content));
  return file.close();
}

Result<void> sync_to_disk(const fs::path& path) {
  FileDescriptor file = QUARNEL_TRY(FileDescriptor::open(path, O_RDONLY));
  if (::fsync(file.get()) != 0) return fail_errno(errno);
  return file.close();
}

Result<void> create_new_directory(const fs::path& path) {
  QUARNEL_TRY(ending_signals::interruption_point());
  if (::mkdir(path.c_str(), 0777) != 0) return fail_errno(errno);
  return {};
}

Result<void> remove_file_if_present(const fs::path& path) {
  if (::unlink(path.c_str()) == 0 || errno == ENOENT || errno == ENOTDIR) return {};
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
