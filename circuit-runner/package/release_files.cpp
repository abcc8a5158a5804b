#include "circuit-runner/package/release_files.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "common/file_io.hpp"
#include "common/text_forms.hpp"
#include "common/utf8.hpp"

namespace quarnel_circuit_runner::package {

namespace fs = std::filesystem;
using quarnel_common::debug_text_list;
using quarnel_common::DirectoryEntry;
using quarnel_common::DirectoryReader;
using quarnel_common::display_path;
using quarnel_common::fail;
using quarnel_common::Result;
using quarnel_common::with_context;

namespace {

constexpr std::string_view witness_sources_dir = "circuits/main/main_c_cpp";

constexpr std::array<std::string_view, 6> fixed_entries{
    "circuits/main/main_c.r1cs",         "proving/main_final.zkey",
    "verifying/verification_key.json",   "circuits/main/main_c_cpp/Makefile",
    "circuits/main/main_c_cpp/main_c.cpp", "circuits/main/main_c_cpp/main_c.dat",
};

bool stat_is(const fs::path& path, mode_t kind) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && (status.st_mode & S_IFMT) == kind;
}

// The text after the last ".", except in a name whose only "." is its first character.
std::string_view extension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

bool is_extra_witness_source(std::string_view name) {
  if (name == "Makefile" || name == "main_c.cpp" || name == "main_c.dat") return false;
  const std::string_view ext = extension(name);
  return ext == "cpp" || ext == "hpp" || ext == "asm";
}

// Adds the generator's further sources (circom writes e.g. fr.asm and calcwit.cpp beside
// main_c.cpp). Only regular files with valid UTF-8 names count: a link could pull in a
// file from outside the artifacts tree.
Result<void> add_witness_sources(const fs::path& directory, std::vector<std::string>& files) {
  DirectoryReader reader =
      QUARNEL_TRY(with_context(DirectoryReader::open(directory), "failed to read " + display_path(directory)));
  while (const std::optional<DirectoryEntry> entry = QUARNEL_TRY(reader.next())) {
    const bool regular = QUARNEL_TRY(reader.is_regular_file(*entry));
    if (regular && quarnel_common::utf8::is_valid(entry->name) && is_extra_witness_source(entry->name)) {
      files.push_back(std::string(witness_sources_dir) + "/" + entry->name);
    }
  }
  return {};
}

}  // namespace

Result<std::vector<std::string>> release_file_list(const fs::path& artifacts_root) {
  std::vector<std::string> files(fixed_entries.begin(), fixed_entries.end());

  const fs::path sources = artifacts_root / witness_sources_dir;
  if (!stat_is(sources, S_IFDIR)) return fail("missing cpp witness generator directory " + display_path(sources));
  QUARNEL_TRY(add_witness_sources(sources, files));

  std::ranges::stable_sort(files);
  files.erase(std::unique(files.begin(), files.end()), files.end());

  std::vector<std::string> missing;
  for (const std::string& file : files) {
    if (!stat_is(artifacts_root / file, S_IFREG)) missing.push_back(file);
  }
  if (!missing.empty()) {
    return fail("missing required circuit artifacts under " + display_path(artifacts_root) + ": " +
                debug_text_list(missing));
  }
  return files;
}

Result<std::string> ptau_name(const fs::path& setup_dir) {
  std::vector<std::string> names;
  if (stat_is(setup_dir, S_IFDIR)) {
    DirectoryReader reader = QUARNEL_TRY(DirectoryReader::open(setup_dir));
    while (const std::optional<DirectoryEntry> entry = QUARNEL_TRY(reader.next())) {
      if (entry->name.ends_with(".ptau")) names.push_back(entry->name);
    }
  }
  const std::string setup_text = display_path(setup_dir);
  if (names.empty()) {
    return fail("no .ptau file found in " + setup_text + "; the ceremony inputs must be present when packaging");
  }
  if (names.size() > 1) {
    return fail("multiple .ptau files in " + setup_text + ": " + debug_text_list(names) +
                "; remove the ones this ceremony did not use");
  }
  return std::move(names.front());
}

}  // namespace quarnel_circuit_runner::package
