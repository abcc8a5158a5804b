#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "common/error.hpp"

namespace quarnel_common {

// The process's current directory as the operating system reports it, or nothing
// when it cannot be read (for instance after it was removed).
std::optional<std::filesystem::path> current_directory();

// An absolute path unchanged; a relative one joined to the current directory. When
// the current directory cannot be read the path stays as it is. Nothing is
// normalised and no link is resolved.
std::filesystem::path make_absolute(const std::filesystem::path& path);

// As make_absolute, but joined to "." when the current directory cannot be read.
std::filesystem::path make_absolute_or_dot(const std::filesystem::path& path);

// Whether the file status can be read with links followed: any kind of file counts,
// a dangling link does not.
bool path_exists(const std::filesystem::path& path);

// Whether a regular file with at least one byte stands at `path`, links followed: what
// a program that was to write the file must have left there.
bool holds_content(const std::filesystem::path& path);

// "missing required file: " and the path in display form: the error of a step whose
// input is not there.
std::string missing_file_message(const std::filesystem::path& path);

// Nothing when path_exists holds for `path`, else the error missing_file_message.
Result<void> require_file(const std::filesystem::path& path);

// Creates `directory` with every missing parent, each with the permission bits 0777
// as the file-creation mask reduces them. A directory that is there already (links
// followed), or that someone else makes meanwhile, is fine; an empty path needs
// nothing. A failure is the operating system's error of the directory that could not
// be made: a regular file in the way reads "File exists", a file among the parents
// "Not a directory". Callers put their own message on top.
Result<void> create_directory_chain(const std::filesystem::path& directory);

// Creates `directory` as above; a failure reads "failed to create output directory: "
// and the directory, with the operating system's error as its cause.
Result<void> create_output_directory(const std::filesystem::path& directory);

// Creates `directory` as above unless its status can be read (any kind of file then
// counts as present, as a dangling link does not); a failure reads "failed to create
// directory: " and the directory, with the operating system's error as its cause.
Result<void> ensure_directory(const std::filesystem::path& directory);

// Removes whatever file an earlier run left at `path`, so that a failing step cannot
// leave it looking like its own result. A link is removed itself, never followed: a
// dangling one left in place would have the step's program create its output
// wherever the link points. Nothing at the path is fine. A failure (a directory in
// its place, for one) reads `failure_message` and the path, with the operating
// system's error as its cause.
Result<void> remove_stale_file(const std::filesystem::path& path, const std::string& failure_message);

}  // namespace quarnel_common
