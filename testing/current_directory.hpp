#pragma once

#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

namespace quarnel_testing {

// Runs `body` with the current directory switched to `directory`, then switches back.
template <class Body>
void in_directory(const std::filesystem::path& directory, Body body) {
  const std::filesystem::path previous = std::filesystem::current_path();
  ASSERT_EQ(::chdir(directory.c_str()), 0);
  body();
  ASSERT_EQ(::chdir(previous.c_str()), 0);
}

}  // namespace quarnel_testing
