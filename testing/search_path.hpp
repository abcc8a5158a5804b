#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Search paths for tests that need a program to be missing.
namespace quarnel_testing {

// Where the test's own PATH finds `name`; empty when it does not.
std::filesystem::path find_on_path(const std::string& name);

// Makes `directory` hold links to the named programs (found on the test's PATH) and
// nothing else, so that a PATH of that directory alone lacks every other program.
std::filesystem::path directory_with_only(const std::filesystem::path& directory,
                                          const std::vector<std::string>& names);

}  // namespace quarnel_testing
