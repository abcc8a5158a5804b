#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/error.hpp"

// File-system calls whose failures come back as the operating system's error alone
// ("No such file or directory (os error 2)"), so each caller puts its own message on top.
namespace quarnel_common {

// Reads the whole of a file that the tool reads itself, which may be whatever a user
// named. It is opened without waiting for a writer (the ending signals restart an open()
// of a FIFO, which would then wait for ever) and must be a regular file; a directory
// fails as read() fails on one ("Is a directory"). One of more than `size_limit` bytes
// is refused before any read, so that each caller bounds what it takes into memory by
// what its kind of file can be. Reads go in chunks, each passing an interruption point
// (common/ending_signals.hpp); a file that grows past the limit meanwhile is refused,
// one that shrinks is read as far as it goes. The refusals name the file ("<path> is
// not a regular file", "<path> is too large: ..."); the interrupted error comes back as
// it is, anything else as the operating system's error alone.
Result<std::string> read_whole_file(const std::filesystem::path& path, std::uint64_t size_limit);

// The permission bits that a file written to replace `path` keeps: those of the regular
// file standing there (an operator may have narrowed them), nothing for a link or when
// nothing stands there, so that the new file gets 0666 less the umask.
std::optional<mode_t> permissions_to_keep(const std::filesystem::path& path);

// Writes `content` to a new file beside `path` and renames it over `path` once it is
// whole on disk, so that `path` holds either the earlier file or all of the new one,
// even when the write fails halfway (a full disk) or the machine stops. A regular file or
// a link at `path` is replaced, never written through; anything else there (a directory,
// a FIFO, a device) is an error (replaceable). The file gets
// the permission bits of the regular file it replaces, else 0666 less the umask. On
// failure the temporary file is gone and `path` is as it was. An ending signal lets it
// finish (common/ending_signals.hpp); only SIGKILL can leave the temporary file.
Result<void> replace_file(const std::filesystem::path& path, std::string_view content);

// Creates the file (0666 less the umask), failing when anything (a link included)
// stands at the path. A write that the file system reports lost only when the file is
// closed is an error too.
Result<void> write_new_file(const std::filesystem::path& path, std::string_view content);

// Has the file's data reach the disk, so that a rename that puts it in place after a
// crash never shows an empty or partial file.
Result<void> sync_to_disk(const std::filesystem::path& path);

// Creates one directory (0777 less the umask), failing when anything stands at the path.
Result<void> create_new_directory(const std::filesystem::path& path);

// Removes a file, a link itself rather than what it points to; one that is not there
// already (nor its directory) counts as removed.
Result<void> remove_file_if_present(const std::filesystem::path& path);

struct DirectoryEntry {
  std::string name;  // bytes as the file system holds them, not necessarily UTF-8
  unsigned char type = DT_UNKNOWN;
};

// Reads a directory's entries in the order the file system lists them, "." and ".."
// left out.
class DirectoryReader {
 public:
  static Result<DirectoryReader> open(const std::filesystem::path& path);

  DirectoryReader(DirectoryReader&& other) noexcept;
  DirectoryReader& operator=(DirectoryReader&&) = delete;
  DirectoryReader(const DirectoryReader&) = delete;
  DirectoryReader& operator=(const DirectoryReader&) = delete;
  ~DirectoryReader();

  // The next entry, or nothing at the end of the listing.
  Result<std::optional<DirectoryEntry>> next();

  // Whether the entry itself, not what a symbolic link points to, is a regular file.
  Result<bool> is_regular_file(const DirectoryEntry& entry) const;

 private:
  explicit DirectoryReader(DIR* directory) : directory_(directory) {}
  DIR* directory_;
};

}  // namespace quarnel_common
