#include "common/staged_files.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

#include "common/ending_signals.hpp"
#include "common/file_descriptor.hpp"
#include "common/file_io.hpp"
#include "common/text_forms.hpp"

namespace quarnel_common {

namespace fs = std::filesystem;

namespace {

fs::path directory_of(const fs::path& place) {
  const fs::path parent = place.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

// The process id in a temporary name of `place`'s: ".<name>.<pid>.<n>.tmp".
std::optional<pid_t> owner_of_temporary(std::string_view entry, std::string_view place_name) {
  const std::string prefix = fmt::format(".{}.", place_name);
  if (!entry.starts_with(prefix) || !entry.ends_with(".tmp")) return std::nullopt;
  std::string_view numbers = entry.substr(prefix.size(), entry.size() - prefix.size() - 4);
  const std::size_t dot = numbers.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string_view count = numbers.substr(dot + 1);
  numbers = numbers.substr(0, dot);
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(numbers.data(), numbers.data() + numbers.size(), pid);
  if (error != std::errc() || end != numbers.data() + numbers.size() || pid <= 0) return std::nullopt;
  if (count.empty() || count.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  return pid;
}

bool process_has_ended(pid_t pid) { return pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH; }

Result<void> sync_directory(const fs::path& directory) {
  FileDescriptor handle = QUARNEL_TRY(FileDescriptor::open(directory, O_RDONLY | O_DIRECTORY));
  if (::fsync(handle.get()) != 0) return fail_errno(errno);
  return handle.close();
}

std::string write_failure(const fs::path& place) { return "failed to write " + display_path(place); }

Result<void> check_placement(const Placement& placement) {
  QUARNEL_TRY(check_replaceable(placement.place));
  struct stat built {};
  struct stat directory {};
  if (::stat(placement.built.c_str(), &built) != 0 ||
      ::stat(directory_of(placement.place).c_str(), &directory) != 0) {
    return fail_os(write_failure(placement.place), errno);
  }
  if (built.st_dev != directory.st_dev) return fail_os(write_failure(placement.place), EXDEV);
  return {};
}

// Removes `path`, a link itself; returns whether there was something to remove.
Result<bool> remove_if_there(const fs::path& path) {
  if (::unlink(path.c_str()) == 0) return true;
  if (errno == ENOENT || errno == ENOTDIR) return false;
  return fail_os("failed to remove " + display_path(path), errno);
}

Result<void> sync_directories(const std::set<fs::path>& directories) {
  for (const fs::path& directory : directories) {
    QUARNEL_TRY(with_context(sync_directory(directory), "failed to sync directory " + display_path(directory)));
  }
  return {};
}

Result<void> remove_all_of(const std::vector<fs::path>& paths) {
  std::set<fs::path> changed;
  for (const fs::path& path : paths) {
    if (QUARNEL_TRY(remove_if_there(path))) changed.insert(directory_of(path));
  }
  return sync_directories(changed);
}

// Every path a publication removes or replaces, once each, in the order it does so.
std::vector<fs::path> paths_changed_by(const Publication& publication) {
  std::vector<fs::path> changed;
  const auto add = [&changed](const fs::path& path) {
    if (std::ranges::find(changed, path) == changed.end()) changed.push_back(path);
  };
  for (const fs::path& path : publication.removed_first) add(path);
  for (const Placement& placement : publication.placements) add(placement.place);
  return changed;
}

// Everything that can be known to stop a publication halfway, found while nothing has
// changed; and what ended runs left beside its places taken away on the way.
Result<void> check_and_sync(const Publication& publication) {
  for (const auto* removed : {&publication.removed_first, &publication.removed_after}) {
    for (const fs::path& path : *removed) QUARNEL_TRY(check_replaceable(path));
  }
  for (const fs::path& path : paths_changed_by(publication)) remove_stale_temporaries(path);
  for (const Placement& placement : publication.placements) {
    QUARNEL_TRY(check_placement(placement));
    QUARNEL_TRY(with_context(sync_to_disk(placement.built), write_failure(placement.place)));
  }
  return {};
}

Result<void> remove_and_rename(const Publication& publication) {
  QUARNEL_TRY(remove_all_of(publication.removed_first));
  std::set<fs::path> renamed_into;
  for (const Placement& placement : publication.placements) {
    if (::rename(placement.built.c_str(), placement.place.c_str()) != 0) {
      return fail_os(write_failure(placement.place), errno);
    }
    renamed_into.insert(directory_of(placement.place));
  }
  return sync_directories(renamed_into);
}

// Each earlier file a publication changes is kept under a temporary name, a hard link
// that copies nothing, until the publication is done; one that fails halfway (a disk
// error in a rename) puts them all back, and takes away the new files at places that had
// none, so that the earlier set stands whole rather than half of it.
Result<void> carry_out(const Publication& publication) {
  TemporaryFiles kept_links;
  std::map<fs::path, fs::path> kept;
  const std::vector<fs::path> changed = paths_changed_by(publication);
  for (const fs::path& path : changed) {
    struct stat standing {};
    if (::lstat(path.c_str(), &standing) != 0) continue;
    const fs::path link = kept_links.beside(path);
    if (::link(path.c_str(), link.c_str()) != 0) return fail_os(write_failure(path), errno);
    kept.emplace(path, link);
  }
  if (Result<void> done = remove_and_rename(publication); !done) {
    for (const fs::path& path : changed) {
      if (const auto earlier = kept.find(path); earlier != kept.end()) {
        ::rename(earlier->second.c_str(), path.c_str());
      } else {
        ::unlink(path.c_str());
      }
    }
    return done;
  }
  return remove_all_of(publication.removed_after);
}

}  // namespace

fs::path temporary_beside(const fs::path& place) {
  static std::atomic<unsigned> taken{0};
  return place.parent_path() / fmt::format(".{}.{}.{}.tmp", place.filename().string(), ::getpid(), taken++);
}

void remove_stale_temporaries(const fs::path& place) {
  if (!ending_signals::interruption_point()) return;
  const fs::path directory = directory_of(place);
  Result<DirectoryReader> reader = DirectoryReader::open(directory);
  if (!reader) return;
  const std::string place_name = place.filename().string();
  while (true) {
    Result<std::optional<DirectoryEntry>> entry = reader->next();
    if (!entry || !*entry) return;
    const std::optional<pid_t> owner = owner_of_temporary((*entry)->name, place_name);
    if (owner && process_has_ended(*owner)) {
      std::error_code ignored;
      fs::remove_all(directory / (*entry)->name, ignored);
    }
  }
}

TemporaryFiles::~TemporaryFiles() {
  for (const fs::path& name : names_) {
    std::error_code ignored;
    fs::remove_all(name, ignored);
  }
}

fs::path TemporaryFiles::beside(const fs::path& place) {
  names_.push_back(temporary_beside(place));
  return names_.back();
}

Result<void> replaceable(const fs::path& place) {
  struct stat standing {};
  if (::lstat(place.c_str(), &standing) != 0) return {};
  if (S_ISREG(standing.st_mode) || S_ISLNK(standing.st_mode)) return {};
  if (S_ISDIR(standing.st_mode)) return fail_errno(EISDIR);
  std::string_view kind = "a special file";
  if (S_ISFIFO(standing.st_mode)) kind = "a FIFO";
  if (S_ISSOCK(standing.st_mode)) kind = "a socket";
  if (S_ISCHR(standing.st_mode) || S_ISBLK(standing.st_mode)) kind = "a device";
  return fail(fmt::format("{} stands there, not a regular file", kind));
}

Result<void> check_replaceable(const fs::path& place) {
  return with_context(replaceable(place), write_failure(place));
}

Result<void> publish(const Publication& publication) {
  QUARNEL_TRY(check_and_sync(publication));
  return carry_out(publication);
}

Result<void> publish_unless_interrupted(const Publication& publication) {
  QUARNEL_TRY(check_and_sync(publication));
  QUARNEL_TRY(ending_signals::interruption_point());
  return carry_out(publication);
}

}  // namespace quarnel_common
