#include "circuit-runner/snark_files/snark_binary_file.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "common/ending_signals.hpp"
#include "testing/pipeline.hpp"
#include "testing/powers_of_tau.hpp"
#include "testing/program.hpp"
#include "testing/snarkjs_files.hpp"

namespace quarnel_circuit_runner::snark_files {
namespace {

namespace fs = std::filesystem;
using quarnel_testing::section_of_type;
using quarnel_testing::SnarkjsSection;
using quarnel_testing::TempDir;
using quarnel_testing::with_u32_at;
using Kind = ContainerFlaw::Kind;

struct RealFile {
  fs::path path;
  std::string magic;
};

std::vector<RealFile> real_files() {
  const fs::path keys = quarnel_testing::tiny_circuit_keys();
  return {{quarnel_testing::small_powers_of_tau(), "ptau"},
          {quarnel_testing::unprepared_powers_of_tau(), "ptau"},
          {quarnel_testing::compiled_tiny_circuit() / "main_c.r1cs", "r1cs"},
          {keys / "proving" / "main_0001.zkey", "zkey"},
          {keys / "proving" / "main_final.zkey", "zkey"}};
}

std::vector<std::tuple<std::uint32_t, std::uint64_t, std::uint64_t>> as_tuples(const SnarkFile& file) {
  std::vector<std::tuple<std::uint32_t, std::uint64_t, std::uint64_t>> tuples;
  for (const auto& section : file.sections) tuples.emplace_back(section.type, section.offset, section.size);
  return tuples;
}

std::vector<std::tuple<std::uint32_t, std::uint64_t, std::uint64_t>> as_tuples(
    const std::vector<SnarkjsSection>& table) {
  std::vector<std::tuple<std::uint32_t, std::uint64_t, std::uint64_t>> tuples;
  for (const auto& section : table) tuples.emplace_back(section.type, section.offset, section.size);
  return tuples;
}

TEST(SnarkBinaryFile, RealFilesHaveTheSectionTableSnarkjsReads) {
  for (const auto& [path, magic] : real_files()) {
    auto opened = open_snark_file(path, magic);
    ASSERT_TRUE(opened) << opened.error().report();
    const auto* file = std::get_if<SnarkFile>(&*opened);
    ASSERT_NE(file, nullptr) << path;
    EXPECT_EQ(as_tuples(*file), as_tuples(quarnel_testing::snarkjs_section_table(path, magic))) << path;
  }
}

TEST(SnarkBinaryFile, LinkToARealFileIsFollowed) {
  TempDir dir;
  fs::create_symlink(quarnel_testing::small_powers_of_tau(), dir / "link.ptau");
  auto opened = open_snark_file(dir / "link.ptau", "ptau");
  ASSERT_TRUE(opened) << opened.error().report();
  EXPECT_TRUE(std::holds_alternative<SnarkFile>(*opened));
}

struct Damage {
  std::string name;
  // The damaged copy, from the real file's bytes and snarkjs's table of its sections.
  std::function<std::string(const std::string&, const std::vector<SnarkjsSection>&)> damage;
  Kind kind;
  std::string cut_place = {};
  std::uint32_t version = 0;
};

std::string cut_at(const std::string& bytes, std::uint64_t size) { return bytes.substr(0, size); }

// Bytes that look like nothing in particular.
std::string noise(std::size_t size) {
  std::string bytes(size, '\0');
  std::uint32_t state = 12345;
  for (char& byte : bytes) {
    state = state * 1103515245 + 12345;
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

TEST(SnarkBinaryFile, DamagedCopiesOfARealPowersOfTauFileAreFlawed) {
  using Table = std::vector<SnarkjsSection>;
  const std::vector<Damage> damages = {
      {"empty", [](const std::string&, const Table&) { return std::string(); }, Kind::empty},
      {"three bytes of the magic", [](const std::string& b, const Table&) { return cut_at(b, 3); }, Kind::cut_short,
       "in its file header"},
      {"inside the version", [](const std::string& b, const Table&) { return cut_at(b, 6); }, Kind::cut_short,
       "in its file header"},
      {"inside the section count", [](const std::string& b, const Table&) { return cut_at(b, 11); },
       Kind::cut_short, "in its file header"},
      {"the file header alone", [](const std::string& b, const Table&) { return cut_at(b, 12); }, Kind::cut_short,
       "before its first section"},
      {"inside the first section's type", [](const std::string& b, const Table&) { return cut_at(b, 15); },
       Kind::cut_short, "before its first section"},
      {"inside the first section's size", [](const std::string& b, const Table&) { return cut_at(b, 18); },
       Kind::cut_short, "in section 1"},
      {"a section entry without its contents",
       [](const std::string& b, const Table& t) { return cut_at(b, section_of_type(t, 1).offset); }, Kind::cut_short,
       "in section 1"},
      {"mid-section",
       [](const std::string& b, const Table& t) {
         const auto section = section_of_type(t, 2);
         return cut_at(b, section.offset + section.size / 2);
       },
       Kind::cut_short, "in section 2"},
      {"exactly at a section boundary",
       [](const std::string& b, const Table& t) {
         const auto section = section_of_type(t, 12);
         return cut_at(b, section.offset + section.size);
       },
       Kind::cut_short, "after section 12"},
      {"two bytes into the next section entry",
       [](const std::string& b, const Table& t) {
         const auto section = section_of_type(t, 12);
         return cut_at(b, section.offset + section.size + 2);
       },
       Kind::cut_short, "after section 12"},
      {"one byte short", [](const std::string& b, const Table&) { return cut_at(b, b.size() - 1); },
       Kind::cut_short, "in section 15"},
      {"a section size past the end of any file",
       [](const std::string& b, const Table& t) {
         const auto section = section_of_type(t, 3);
         return with_u32_at(with_u32_at(b, section.offset - 8, 0xffffffff), section.offset - 4, 0xffffffff);
       },
       Kind::cut_short, "in section 3"},
      {"more sections listed than there are",
       [](const std::string& b, const Table& t) { return with_u32_at(b, 8, static_cast<std::uint32_t>(t.size() + 1)); },
       Kind::cut_short, "after section 15"},
      {"another magic", [](const std::string& b, const Table&) { return "zkey" + b.substr(4); }, Kind::wrong_magic},
      {"a changed first byte", [](const std::string& b, const Table&) { return "Ptau" + b.substr(4); },
       Kind::wrong_magic},
      {"two bytes of another magic", [](const std::string&, const Table&) { return std::string("pa"); },
       Kind::wrong_magic},
      {"noise", [](const std::string&, const Table&) { return noise(4096); }, Kind::wrong_magic},
      {"version 2", [](const std::string& b, const Table&) { return with_u32_at(b, 4, 2); }, Kind::unknown_version,
       "", 2},
      {"version 0", [](const std::string& b, const Table&) { return with_u32_at(b, 4, 0); }, Kind::unknown_version,
       "", 0},
  };

  const fs::path real = quarnel_testing::small_powers_of_tau();
  const std::string bytes = quarnel_testing::read_file(real);
  const auto table = quarnel_testing::snarkjs_section_table(real, "ptau");
  TempDir dir;
  for (const auto& damage : damages) {
    const fs::path copy = dir / (damage.name + ".ptau");
    quarnel_testing::write_file(copy, damage.damage(bytes, table));
    auto opened = open_snark_file(copy, "ptau");
    ASSERT_TRUE(opened) << damage.name << ": " << opened.error().report();
    const auto* flaw = std::get_if<ContainerFlaw>(&*opened);
    ASSERT_NE(flaw, nullptr) << damage.name;
    EXPECT_EQ(flaw->kind, damage.kind) << damage.name;
    EXPECT_EQ(flaw->cut_place, damage.cut_place) << damage.name;
    EXPECT_EQ(flaw->version, damage.version) << damage.name;
  }
}

// No writer lists more sections than a handful; a count up to the limit is walked, one
// beyond it refused before the walk, which over a large file of zeros would take
// billions of reads.
TEST(SnarkBinaryFile, ASectionCountBeyondAnyWritersIsRefusedUnwalked) {
  TempDir dir;
  for (const auto& [real, magic] : real_files()) {
    const std::string bytes = quarnel_testing::read_file(real);
    for (const std::uint32_t count : {snark_section_count_limit, snark_section_count_limit + 1, 0xffffffffu}) {
      const fs::path copy = dir / ("listing " + std::to_string(count) + "." + magic);
      quarnel_testing::write_file(copy, with_u32_at(bytes, 8, count));
      fs::resize_file(copy, std::uint64_t{100} << 30);
      auto opened = open_snark_file(copy, magic);
      if (count == snark_section_count_limit) {
        // The zeros after the real sections read as empty sections of type 0.
        ASSERT_TRUE(opened) << opened.error().report();
        const auto* file = std::get_if<SnarkFile>(&*opened);
        ASSERT_NE(file, nullptr) << real;
        EXPECT_EQ(file->sections.size(), count) << real;
      } else {
        ASSERT_FALSE(opened) << real;
        EXPECT_EQ(opened.error().chain(),
                  std::vector<std::string>{copy.string() + " lists " + std::to_string(count) + " sections; no " +
                                           magic + " file has more than 64"});
      }
    }
  }
}

// Once an ending signal is recorded, no read of the file goes ahead: the interrupted
// error comes back unchanged.
TEST(SnarkBinaryFile, AnEndingSignalEndsTheWalk) {
  const fs::path real = quarnel_testing::small_powers_of_tau();
  EXPECT_EXIT(
      {
        quarnel_common::ending_signals::take_over();
        if (!open_snark_file(real, "ptau")) std::exit(1);
        ::raise(SIGTERM);
        const auto opened = open_snark_file(real, "ptau");
        std::exit(!opened && quarnel_common::ending_signals::is_interruption(opened.error()) ? 0 : 2);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(SnarkBinaryFile, DirectoryAndFifoAreNotRegularFiles) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo.ptau").c_str(), 0600), 0);
  for (const fs::path& path : {dir.path(), dir / "fifo.ptau"}) {
    auto opened = open_snark_file(path, "ptau");
    ASSERT_TRUE(opened) << opened.error().report();
    const auto* flaw = std::get_if<ContainerFlaw>(&*opened);
    ASSERT_NE(flaw, nullptr) << path;
    EXPECT_EQ(flaw->kind, Kind::not_regular_file) << path;
  }
}

TEST(SnarkBinaryFile, MissingFileFailsToReadWithTheOsError) {
  TempDir dir;
  auto opened = open_snark_file(dir / "missing.ptau", "ptau");
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().chain(), (std::vector<std::string>{"failed to read " + (dir / "missing.ptau").string(),
                                                              "No such file or directory (os error 2)"}));
}

}  // namespace
}  // namespace quarnel_circuit_runner::snark_files
