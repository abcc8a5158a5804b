// Tests of the whole-file writer when the file system reports a lost write only at
// close(), as a network file system or an exceeded quota may. They run in a program of
// their own because it replaces the C library's close().
#include "circuit-runner/package/file_io.hpp"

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

namespace quarnel_circuit_runner::package {
namespace {

namespace fs = std::filesystem;

TEST(FileIo, AWriteLostAtCloseIsAnError) {
  quarnel_testing::TempDir dir;
  const fs::path file = fs::canonical(dir.path()) / "manifest.json";
  failing_close_path = file.c_str();
  auto written = write_whole_file(file, "{}\n");
  failing_close_path = nullptr;
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().chain(), std::vector<std::string>{"Input/output error (os error 5)"});
}

}  // namespace
}  // namespace quarnel_circuit_runner::package
