#pragma once

#include <filesystem>
#include <optional>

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

}  // namespace quarnel_common
