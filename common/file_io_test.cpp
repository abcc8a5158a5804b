// Tests of the file writers: what stands at the path before them, a write that the
// file system reports lost only at close(), as a network file system or an exceeded
// quota may, and a write past the file-size limit, as on a full disk; and of the
// bounded reader: what it refuses to read, and a signal that ends a read. They run in a
// program of their own because it replaces the C library's close().
#include "common/file_io.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/ending_signals.hpp"
#include "testing/program.hpp"

namespace {

// close() of a descriptor open on a file in this directory releases it and then fails
// with EIO; the directory, because some writers open a file under a name of their own.
const char* failing_close_directory = nullptr;

bool is_open_in_failing_directory(int fd) {
  if (failing_close_directory == nullptr) return false;
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  char target[4096];
  const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
  return length > 0 &&
         std::filesystem::path(std::string(target, static_cast<std::size_t>(length))).parent_path() ==
             failing_close_directory;
}

}  // namespace

extern "C" int close(int fd) {
  const bool fails = is_open_in_failing_directory(fd);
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
  for (const auto& [name, write] : {std::pair<const char*, Writer>{"replace_file", &replace_file},
                                    std::pair<const char*, Writer>{"write_new_file", &write_new_file}}) {
    quarnel_testing::TempDir dir;
    const fs::path directory = fs::canonical(dir.path());
    failing_close_directory = directory.c_str();
    auto written = write(directory / "manifest.json", "{}\n");
    failing_close_directory = nullptr;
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

TEST(ReplaceFile, ALinkAtThePathIsReplacedNeverWrittenThrough) {
  for (const char* target : {"elsewhere/kept", "elsewhere", "elsewhere/not-yet-there"}) {
    quarnel_testing::TempDir dir;
    quarnel_testing::write_file(dir / "elsewhere/kept", "kept\n");
    fs::create_symlink(dir / target, dir / "manifest.json");
    auto replaced = replace_file(dir / "manifest.json", "new\n");
    ASSERT_TRUE(replaced) << target << ": " << replaced.error().report();
    EXPECT_EQ(fs::symlink_status(dir / "manifest.json").type(), fs::file_type::regular) << target;
    EXPECT_EQ(quarnel_testing::read_file(dir / "manifest.json"), "new\n") << target;
    EXPECT_EQ(quarnel_testing::entries_of(dir / "elsewhere"), std::vector<std::string>{"kept"}) << target;
    EXPECT_EQ(quarnel_testing::read_file(dir / "elsewhere/kept"), "kept\n") << target;
  }
}

// The error of replacing `file` with 10,000 bytes in a child process allowed files of
// 4,096 bytes at most; with SIGXFSZ ignored, as the runner has it, the write fails
// instead of ending the process.
std::vector<std::string> replace_past_the_file_size_limit(const fs::path& file) {
  int report[2];
  if (::pipe(report) != 0) return {"pipe failed"};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, SIG_IGN);
    auto replaced = replace_file(file, std::string(10000, 'n'));
    const std::string text = replaced ? "replaced" : replaced.error().chain().front();
    const bool reported = ::write(report[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::_exit(reported ? 0 : 1);
  }
  ::close(report[1]);
  std::string text;
  char chunk[256];
  for (ssize_t count; (count = ::read(report[0], chunk, sizeof chunk)) > 0;) {
    text.append(chunk, static_cast<std::size_t>(count));
  }
  ::close(report[0]);
  int status = 0;
  if (::waitpid(child, &status, 0) != child || status != 0) return {"the child failed to report"};
  return {text};
}

TEST(ReplaceFile, AFailedWriteLeavesTheEarlierFileWholeAndNoTemporaryFile) {
  struct Case {
    const char* failure;
    std::function<std::vector<std::string>(const fs::path&)> replace;
    std::vector<std::string> chain;
  };
  const Case cases[] = {
      {"a write lost at close",
       [](const fs::path& file) {
         const std::string directory = file.parent_path().string();
         failing_close_directory = directory.c_str();
         auto replaced = replace_file(file, "new\n");
         failing_close_directory = nullptr;
         return replaced ? std::vector<std::string>{"replaced"} : replaced.error().chain();
       },
       {"Input/output error (os error 5)"}},
      {"a write past the file-size limit", &replace_past_the_file_size_limit, {"File too large (os error 27)"}},
  };
  for (const auto& [failure, replace, chain] : cases) {
    quarnel_testing::TempDir dir;
    const fs::path file = fs::canonical(dir.path()) / "input.json";
    const std::string earlier(17250, 'e');
    quarnel_testing::write_file(file, earlier);
    EXPECT_EQ(replace(file), chain) << failure;
    EXPECT_TRUE(quarnel_testing::read_file(file) == earlier) << failure;
    EXPECT_EQ(quarnel_testing::entries_of(dir.path()), std::vector<std::string>{"input.json"}) << failure;
  }
}

// The process's file-creation mask set to `mask` for the life of the object, and given
// back however the test that set it ends.
class CreationMask {
 public:
  explicit CreationMask(mode_t mask) : previous_(::umask(mask)) {}
  ~CreationMask() { ::umask(previous_); }
  CreationMask(const CreationMask&) = delete;
  CreationMask& operator=(const CreationMask&) = delete;

 private:
  mode_t previous_;
};

TEST(ReplaceFile, KeepsThePermissionsOfTheFileItReplacesElseFollowsTheCreationMask) {
  struct Case {
    const char* name;  // in a directory holding "file" with mode 0604 and "link" to it
    fs::perms expected;
  };
  const Case cases[] = {{"new", fs::perms(0640)}, {"file", fs::perms(0604)}, {"link", fs::perms(0640)}};
  const CreationMask mask(027);
  for (const auto& [name, expected] : cases) {
    quarnel_testing::TempDir dir;
    quarnel_testing::write_file(dir / "file", "earlier\n");
    fs::permissions(dir / "file", fs::perms(0604));
    fs::create_symlink(dir / "file", dir / "link");
    auto replaced = replace_file(dir / name, "new\n");
    ASSERT_TRUE(replaced) << name;
    EXPECT_EQ(fs::symlink_status(dir / name).permissions(), expected) << name;
  }
}

TEST(ReadWholeFile, ReadsARegularFileOfAtMostItsLimit) {
  quarnel_testing::TempDir dir;
  const std::string content(100, 'c');
  quarnel_testing::write_file(dir / "at-limit", content);
  auto read = read_whole_file(dir / "at-limit", content.size());
  ASSERT_TRUE(read) << read.error().report();
  EXPECT_EQ(*read, content);

  quarnel_testing::write_file(dir / "empty", "");
  auto empty = read_whole_file(dir / "empty", 0);
  ASSERT_TRUE(empty) << empty.error().report();
  EXPECT_EQ(*empty, "");

  fs::create_symlink(dir / "at-limit", dir / "link");
  auto linked = read_whole_file(dir / "link", content.size());
  ASSERT_TRUE(linked) << linked.error().report();
  EXPECT_EQ(*linked, content);
}

// Each refused before a byte is read: nothing that stands at the path keeps the reader
// waiting or fills memory.
TEST(ReadWholeFile, RefusesWhatIsNoRegularFileOrLargerThanItsLimit) {
  quarnel_testing::TempDir dir;
  const fs::path fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  quarnel_testing::write_file(dir / "one byte over", std::string(101, 'c'));
  quarnel_testing::write_file(dir / "sparse", "");
  fs::resize_file(dir / "sparse", std::uint64_t{100} << 30);
  const struct {
    fs::path path;
    std::string message;
  } cases[] = {
      {fifo, fifo.string() + " is not a regular file"},
      {dir.path(), "Is a directory (os error 21)"},
      {"/dev/null", "/dev/null is not a regular file"},
      {dir / "one byte over", (dir / "one byte over").string() + " is too large: 101 bytes, more than 100"},
      {dir / "sparse", (dir / "sparse").string() + " is too large: 107374182400 bytes, more than 100"},
      {dir / "missing", "No such file or directory (os error 2)"},
  };
  for (const auto& [path, message] : cases) {
    auto read = read_whole_file(path, 100);
    ASSERT_FALSE(read) << path;
    EXPECT_EQ(read.error().chain(), std::vector<std::string>{message}) << path;
  }
}

// The kernel reports the size of a file under /proc as 0 and makes its content as it is
// read: a file that holds more than fstat said, as one that grows while it is read.
TEST(ReadWholeFile, AFileThatHoldsMoreThanItsStatedSizeIsReadNoFurtherThanTheLimit) {
  const fs::path status = "/proc/self/status";
  ASSERT_EQ(fs::file_size(status), 0u);
  auto cut = read_whole_file(status, 16);
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().chain(), std::vector<std::string>{"/proc/self/status is too large: more than 16 bytes"});

  auto whole = read_whole_file(status, 1 << 20);
  ASSERT_TRUE(whole) << whole.error().report();
  EXPECT_TRUE(whole->starts_with("Name:")) << *whole;
}

// Once an ending signal is recorded the read ends with the interrupted error, unchanged,
// so that the run can end by the signal.
TEST(ReadWholeFile, AnEndingSignalEndsTheRead) {
  quarnel_testing::TempDir dir;
  quarnel_testing::write_file(dir / "file", "content");
  const fs::path file = dir / "file";
  EXPECT_EXIT(
      {
        ending_signals::take_over();
        if (!read_whole_file(file, 100)) std::exit(1);
        ::raise(SIGTERM);
        const Result<std::string> read = read_whole_file(file, 100);
        std::exit(!read && ending_signals::is_interruption(read.error()) ? 0 : 2);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quarnel_common
