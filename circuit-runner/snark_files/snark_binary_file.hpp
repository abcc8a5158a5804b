#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "bn254/limbs.hpp"
#include "common/error.hpp"
#include "common/file_descriptor.hpp"

// The container that snarkjs keeps its binary files in (powers of tau, constraint
// systems, proving keys), all little-endian: a 4-byte magic ("ptau", "r1cs", "zkey"),
// u32 version, u32 number of sections, then each section as u32 type, u64 size and that
// many bytes. A powers-of-tau file or a proving key may be gigabytes, so only the
// section table and the few bytes a reader asks for are ever read.
namespace quarnel_circuit_runner::snark_files {

struct SnarkSection {
  std::uint32_t type = 0;
  std::uint64_t offset = 0;  // of the section's first byte in the file
  std::uint64_t size = 0;
};

// An open file of the expected kind in which every section it lists is there to its
// stated length.
struct SnarkFile {
  std::filesystem::path path;
  quarnel_common::FileDescriptor descriptor;
  std::vector<SnarkSection> sections;  // in file order
};

// What keeps a file from being a whole container of the expected kind, for each reader
// to say in its own words.
struct ContainerFlaw {
  enum class Kind { not_regular_file, empty, wrong_magic, unknown_version, cut_short };
  Kind kind = Kind::empty;
  std::uint32_t version = 0;  // unknown_version: the version the file states
  // cut_short: where the file ends, "in its file header", "before its first section",
  // "in section 7" or "after section 2" (the next one's type cannot be read).
  std::string cut_place = {};
};

// The one version of the container snarkjs writes and reads.
inline constexpr std::uint32_t snark_container_version = 1;

// BN254 values as snarkjs stores them: a field element in 32 bytes, little-endian; a
// point as x and y, each an element of the base field in G1 and of its quadratic
// extension in G2.
inline constexpr std::uint32_t field_element_size = 32;
inline constexpr std::uint64_t g1_point_size = 2 * field_element_size;
inline constexpr std::uint64_t g2_point_size = 4 * field_element_size;

// The most sections a file may list. Each writer makes a handful: snarkjs 7 in a
// powers-of-tau file with its contributions, 11 once prepared for phase 2, 10 in a
// Groth16 key (14 in a PLONK key, 17 in an FFLONK key, the most of any); circom 3 in a
// constraint file, 5 with custom gates. A count beyond 64 is no file's of these kinds,
// and walking it could take billions of reads.
inline constexpr std::uint32_t snark_section_count_limit = 64;

// Opens `path`, links followed, without waiting for a writer, and walks its section
// table; every read passes an interruption point (common/ending_signals.hpp). A file
// that cannot be opened or read is an error, "failed to read <path>" with the operating
// system's error as its cause; one that lists more than snark_section_count_limit
// sections, "<path> lists N sections; no <magic> file has more than 64"; a file that is
// not a whole container with magic `magic` and version 1 is a flaw.
quarnel_common::Result<std::variant<SnarkFile, ContainerFlaw>> open_snark_file(const std::filesystem::path& path,
                                                                               std::string_view magic);

// The flaw in the words of a reader that calls its files `noun` ("powers-of-tau file"):
// "<noun> <path> is empty", "<path> is not a <noun>", "<noun> <path> is cut short in
// section 7", and so on.
std::string describe_container_flaw(std::string_view noun, const std::filesystem::path& path,
                                    const ContainerFlaw& flaw);

// The file's sections of `type`, in file order.
std::vector<SnarkSection> sections_of_type(const SnarkFile& file, std::uint32_t type);

// The file's one header section (type 1), which snarkjs reads before anything else and
// refuses when it is missing or repeated: "<noun> <path> has no header section" or
// "<noun> <path> has more than one header section".
quarnel_common::Result<SnarkSection> header_section(const SnarkFile& file, std::string_view noun);

// The bytes of the file's one header section as powers-of-tau and constraint files
// hold it: exactly `size` bytes, beginning with the size of a field element, 32, and
// the field's prime. A file of another field or curve fails with `other_field`, a
// header of another size with "<noun> <path> has a header section of N bytes, not M".
quarnel_common::Result<std::string> read_field_header(const SnarkFile& file, std::string_view noun,
                                                      std::size_t size, const quarnel_bn254::Limbs& modulus,
                                                      const std::string& other_field);

// The first `count` bytes of `section`, or all of it when it is shorter.
quarnel_common::Result<std::string> read_section_start(const SnarkFile& file, const SnarkSection& section,
                                                       std::size_t count);

// The `count` bytes of `section` from `offset` on, or fewer where the section ends.
quarnel_common::Result<std::string> read_section_at(const SnarkFile& file, const SnarkSection& section,
                                                    std::uint64_t offset, std::size_t count);

// Little-endian fields at `offset` in bytes read from a section; the caller has made
// sure they are there.
std::uint32_t u32_at(std::string_view bytes, std::size_t offset);
std::uint64_t u64_at(std::string_view bytes, std::size_t offset);
// A 32-byte field element as snarkjs writes it: plain (not Montgomery) form, least
// significant byte first.
quarnel_bn254::Limbs field_element_at(std::string_view bytes, std::size_t offset);

}  // namespace quarnel_circuit_runner::snark_files
