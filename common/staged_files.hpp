#pragma once

#include <filesystem>
#include <span>
#include <vector>

#include "common/error.hpp"

// Files built aside and published by rename. Whatever a run makes (a key, a compiled
// circuit, a witness, a release file) is built under a temporary name beside the place
// it is to stand, checked there, and only then renamed into place: whatever stands at a
// place is then whole, the earlier file or this run's, even when the run is killed.
// Temporary names are never read as results, and a run removes the ones that ended
// runs left beside a place before it builds there.
namespace quarnel_common {

// A name beside `place`, in its directory, that no other run takes:
// ".<name>.<pid>.<n>.tmp", with this process's id and a count of the names it has taken.
std::filesystem::path temporary_beside(const std::filesystem::path& place);

// Removes what runs that have ended left beside `place` under temporary names, files and
// directories alike: a run killed with SIGKILL cannot remove its own. Names of a process
// that still runs stay. A name that cannot be removed stays too: it is never read.
void remove_stale_temporaries(const std::filesystem::path& place);

// The temporaries of one run: each goes, a directory with everything in it, when the
// object goes, so that a run that fails or is interrupted leaves none behind. One that
// was renamed into place is no longer there to go.
class TemporaryFiles {
 public:
  TemporaryFiles() = default;
  TemporaryFiles(const TemporaryFiles&) = delete;
  TemporaryFiles& operator=(const TemporaryFiles&) = delete;
  ~TemporaryFiles();

  // A temporary name beside `place` (temporary_beside), removed with the others.
  std::filesystem::path beside(const std::filesystem::path& place);

 private:
  std::vector<std::filesystem::path> names_;
};

// A file built under a temporary name, and the place it is to stand.
struct Placement {
  std::filesystem::path built;
  std::filesystem::path place;
};

// The files a step publishes together. Before the first rename, `removed_first` go (a
// link itself, never what it points to), so that while the publication is under way no
// mix of earlier and new files stands to pass for a whole set; then every placement is
// renamed in order; then `removed_after` go.
struct Publication {
  std::vector<std::filesystem::path> removed_first = {};
  std::vector<Placement> placements = {};
  std::vector<std::filesystem::path> removed_after = {};
};

// Fails when what stands at `place` cannot be replaced by a rename: a directory, or a
// special file (a FIFO, a socket, a device) that a rename would take away from whoever
// uses it. Nothing, a regular file or a symbolic link (replaced, never followed) can.
// The error is the reason alone ("Is a directory (os error 21)", "a FIFO stands there,
// not a regular file"), for the caller to put its own message on top.
Result<void> replaceable(const std::filesystem::path& place);

// replaceable, its error read as "failed to write <place>" with the reason as its cause.
Result<void> check_replaceable(const std::filesystem::path& place);

// Publishes `publication`. First, while nothing has changed yet, each placement is
// checked (check_replaceable at its place, and its directory exists on the built file's
// file system), and so is each path to remove, so that a publication never stops
// halfway at a place that cannot take its file; and each built file's data is synced,
// so that a crash never leaves a renamed file empty. Then the removals and renames are
// carried out, whatever signal comes, and reach the disk before it returns. A removal
// or rename that fails halfway puts back every file the publication had changed. A
// failure reads "failed to write <place>" or "failed to remove <path>" with the
// operating system's error as its cause.
Result<void> publish(const Publication& publication);

// As publish, for work of several steps built aside (a compile, a key ceremony): an
// ending signal recorded by the time the checks and syncs are done gives the work up,
// and the run ends with nothing changed. From the first change on, the publication goes
// to its end.
Result<void> publish_unless_interrupted(const Publication& publication);

}  // namespace quarnel_common
