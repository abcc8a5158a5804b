#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Search paths for tests that run programs by name, or need one to be missing.
namespace quarnel_testing {

// The test's own PATH.
std::string inherited_search_path();

// Where `search_path` (directories separated by ":", an empty one meaning the current
// directory) finds an executable `name`; empty when it does not.
std::filesystem::path find_in_search_path(const std::string& name, std::string_view search_path);

// Where the test's own PATH finds `name`; empty when it does not.
std::filesystem::path find_on_path(const std::string& name);

// `directory`, then the test's own PATH.
std::string search_path_with_first(const std::filesystem::path& directory);

// Makes `directory` hold links to the named programs (found on the test's PATH) and
// nothing else, so that a PATH of that directory alone lacks every other program.
std::filesystem::path directory_with_only(const std::filesystem::path& directory,
                                          const std::vector<std::string>& names);

}  // namespace quarnel_testing
