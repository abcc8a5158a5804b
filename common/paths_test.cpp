#include "common/paths.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

#include "testing/current_directory.hpp"

namespace quarnel_common {
namespace {

namespace fs = std::filesystem;
using quarnel_testing::in_directory;

TEST(MakeAbsolute, JoinsWithoutNormalising) {
  fs::path base = fs::temp_directory_path();
  in_directory(base, [&] {
    const std::pair<std::string, fs::path> cases[] = {
        {"artifacts", base / "artifacts"},
        {"./artifacts", base / "./artifacts"},
        {"../x", base / "../x"},
        {"/data/a/", "/data/a/"},
        {"a//b", base / "a//b"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(make_absolute(input), expected) << input;
  });
  in_directory("/", [] { EXPECT_EQ(make_absolute("x"), fs::path("/x")); });
}

TEST(MakeAbsolute, UnreadableCurrentDirectory) {
  fs::path removed = fs::temp_directory_path() / ("quarnel-gone-" + std::to_string(::getpid()));
  fs::create_directory(removed);
  in_directory(removed, [&] {
    fs::remove(removed);
    EXPECT_EQ(make_absolute("artifacts"), fs::path("artifacts"));
    EXPECT_EQ(make_absolute_or_dot("p.ptau"), fs::path("./p.ptau"));
    EXPECT_EQ(make_absolute_or_dot("/abs.ptau"), fs::path("/abs.ptau"));
  });
}

TEST(PathExists, FollowsLinks) {
  fs::path dir = fs::temp_directory_path() / ("quarnel-exists-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::create_symlink(dir / "nowhere", dir / "dangling");
  fs::create_symlink(dir, dir / "to-dir");
  EXPECT_TRUE(path_exists(dir));
  EXPECT_TRUE(path_exists(dir / "to-dir"));
  EXPECT_FALSE(path_exists(dir / "dangling"));
  EXPECT_FALSE(path_exists(dir / "missing"));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace quarnel_common
