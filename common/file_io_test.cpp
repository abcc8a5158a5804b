// Tests of the file writers: what stands at the path before them, and a write that the
// file system reports lost only at close(), as a network file system or an exceeded
// quota may. They run in a program of their own because it replaces the C library's
// close().
#include "common/file_io.hpp"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "testing/program.hpp"

namespace {

// close() of a descriptor open on this path releases it and then fails with EIO.
const char* failing_close_path = nullptr;

bool is_open_on_failing_path(int fd) {
  if (failing_close_path == nullptr) return false;
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  char target[4096];
  const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
  return length > 0 && std::string_view(target, static_cast<std::size_t>(length)) == failing_close_path;
}

}  // namespace

extern "C" int close(int fd) {
  const bool fails = is_open_on_failing_path(fd);
  const long closed = ::syscall(SYS_close, fd);
  if (!fails) return static_cast<int>(closed);
  errno = EIO;
  return -1;
}

namespace quarnel_common {
namespace {

namespace fs = std::filesystem;

TEST(FileIo, AWriteLostAtCloseIsAnError) {
  using Writer = Result<void> (*)(const fs::path&, std::string_view);
  for (const auto& [name, write] : {std::pair<const char*, Writer>{"write_whole_file", &write_whole_file},
                                    std::pair<const char*, Writer>{"write_new_file", &write_new_file}}) {
    quarnel_testing::TempDir dir;
    const fs::path file = fs::canonical(dir.path()) / "manifest.json";
    failing_close_path = file.c_str();
    auto written = write(file, "{}\n");
    failing_close_path = nullptr;
    ASSERT_FALSE(written) << name;
    EXPECT_EQ(written.error().chain(), std::vector<std::string>{"Input/output error (os error 5)"}) << name;
  }
}

TEST(FileIo, CreatingAfreshRefusesWhateverStandsAtThePath) {
  using Creator = Result<void> (*)(const fs::path&);
  const std::pair<const char*, Creator> creators[] = {
      {"write_new_file", [](const fs::path& path) { return write_new_file(path, "new\n"); }},
      {"create_new_directory", &create_new_directory},
  };
  for (const auto& [name, create] : creators) {
    quarnel_testing::TempDir dir;
    quarnel_testing::write_file(dir / "elsewhere/kept", "kept\n");
    quarnel_testing::write_file(dir / "file", "kept\n");
    fs::create_symlink(dir / "elsewhere/kept", dir / "link to a file");
    fs::create_symlink(dir / "elsewhere", dir / "link to a directory");
    fs::create_symlink(dir / "elsewhere/not-yet-there", dir / "dangling link");
    for (const char* standing : {"file", "link to a file", "link to a directory", "dangling link"}) {
      auto created = create(dir / standing);
      ASSERT_FALSE(created) << name << " over " << standing;
      EXPECT_EQ(created.error().chain(), std::vector<std::string>{"File exists (os error 17)"});
    }
    EXPECT_EQ(quarnel_testing::read_file(dir / "file"), "kept\n") << name;
    EXPECT_EQ(quarnel_testing::read_file(dir / "elsewhere/kept"), "kept\n") << name;
    EXPECT_FALSE(fs::exists(dir / "elsewhere/not-yet-there")) << name;
  }
}

}  // namespace
}  // namespace quarnel_common
