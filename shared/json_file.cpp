#include "shared/json_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "common/text_forms.hpp"
#include "common/paths.hpp"

namespace quarnel_shared {

namespace fs = std::filesystem;
using quarnel_common::Result;

namespace {

// Writes all of `text` to `path`, returning 0 or the operating system's error.
int write_whole_file(const fs::path& path, std::string_view text) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  while (!text.empty()) {
    ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      int error = errno;
      ::close(fd);
      return error;
    }
    text.remove_prefix(static_cast<size_t>(written));
  }
  // A network file system may report a lost write only when the file is closed.
  if (::close(fd) != 0 && errno != EINTR) return errno;
  return 0;
}

}  // namespace

Result<void> write_json_file(const fs::path& path, const nlohmann::ordered_json& document) {
  const fs::path directory = path.parent_path();
  if (auto created = quarnel_common::create_directory_chain(directory); !created) {
    return quarnel_common::with_context(std::move(created),
                                        "failed to create directory: " + quarnel_common::display_path(directory));
  }

  std::string text;
  try {
    text = document.dump(2);
  } catch (const nlohmann::ordered_json::exception& error) {
    return quarnel_common::fail(error.what());
  }

  if (int error = write_whole_file(path, text); error != 0) {
    return quarnel_common::fail_os("failed to write file: " + quarnel_common::display_path(path), error);
  }
  return {};
}

}  // namespace quarnel_shared
