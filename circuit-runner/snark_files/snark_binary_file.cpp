#include "circuit-runner/snark_files/snark_binary_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <utility>

#include <fmt/format.h>

#include "common/ending_signals.hpp"
#include "common/text_forms.hpp"

namespace quarnel_circuit_runner::snark_files {

namespace fs = std::filesystem;
using quarnel_common::display_path;
using quarnel_common::Error;
using quarnel_common::FileDescriptor;
using quarnel_common::Result;

namespace {

constexpr std::uint64_t file_header_size = 12;    // magic, version, number of sections
constexpr std::uint64_t section_entry_size = 12;  // type, size
constexpr std::uint64_t section_type_size = 4;

std::string read_failure(const fs::path& path) { return "failed to read " + display_path(path); }

// Exactly `count` bytes at `offset`. The caller has seen the file hold them, so one that
// ends sooner has shrunk meanwhile.
Result<std::string> read_at(const FileDescriptor& descriptor, const fs::path& path, std::uint64_t offset,
                            std::size_t count) {
  std::string bytes(count, '\0');
  std::size_t filled = 0;
  while (filled < count) {
    // A walk over a damaged file may take many reads; Ctrl-C must not wait for its end.
    QUARNEL_TRY(quarnel_common::ending_signals::interruption_point());
    const ssize_t got =
        ::pread(descriptor.get(), bytes.data() + filled, count - filled, static_cast<off_t>(offset + filled));
    if (got < 0) {
      if (errno == EINTR) continue;
      return quarnel_common::fail_os(read_failure(path), errno);
    }
    if (got == 0) return std::unexpected(Error("the file shrank while it was read").context(read_failure(path)));
    filled += static_cast<std::size_t>(got);
  }
  return bytes;
}

ContainerFlaw flaw(ContainerFlaw::Kind kind) { return ContainerFlaw{.kind = kind}; }

ContainerFlaw cut_short(std::string place) {
  return ContainerFlaw{.kind = ContainerFlaw::Kind::cut_short, .cut_place = std::move(place)};
}

// Where a file ends that holds less than the type of its next section.
std::string place_before_section(const std::vector<SnarkSection>& whole_sections) {
  if (whole_sections.empty()) return "before its first section";
  return fmt::format("after section {}", whole_sections.back().type);
}

}  // namespace

Result<std::variant<SnarkFile, ContainerFlaw>> open_snark_file(const fs::path& path, std::string_view magic) {
  // Non-blocking, so that a FIFO in the file's place fails the check below instead of
  // waiting for a writer; reads of a regular file ignore the flag.
  FileDescriptor descriptor =
      QUARNEL_TRY(with_context(FileDescriptor::open(path, O_RDONLY | O_NONBLOCK), read_failure(path)));
  struct stat status {};
  if (::fstat(descriptor.get(), &status) != 0) return quarnel_common::fail_os(read_failure(path), errno);
  if (!S_ISREG(status.st_mode)) return flaw(ContainerFlaw::Kind::not_regular_file);
  const auto file_size = static_cast<std::uint64_t>(status.st_size);
  if (file_size == 0) return flaw(ContainerFlaw::Kind::empty);

  const std::string header = QUARNEL_TRY(read_at(descriptor, path, 0, std::min(file_size, file_header_size)));
  if (!magic.starts_with(std::string_view(header).substr(0, magic.size()))) {
    return flaw(ContainerFlaw::Kind::wrong_magic);
  }
  if (header.size() < file_header_size) return cut_short("in its file header");
  const std::uint32_t version = u32_at(header, 4);
  if (version != snark_container_version) {
    return ContainerFlaw{.kind = ContainerFlaw::Kind::unknown_version, .version = version};
  }

  const std::uint32_t section_count = u32_at(header, 8);
  if (section_count > snark_section_count_limit) {
    return quarnel_common::fail(fmt::format("{} lists {} sections; no {} file has more than {}", display_path(path),
                                            section_count, magic, snark_section_count_limit));
  }
  std::vector<SnarkSection> sections;
  std::uint64_t position = file_header_size;
  for (std::uint32_t index = 0; index < section_count; ++index) {
    const std::uint64_t remaining = file_size - position;
    if (remaining < section_type_size) return cut_short(place_before_section(sections));
    const std::string entry =
        QUARNEL_TRY(read_at(descriptor, path, position, std::min(remaining, section_entry_size)));
    const std::uint32_t type = u32_at(entry, 0);
    const std::string place_inside = fmt::format("in section {}", type);
    if (entry.size() < section_entry_size) return cut_short(place_inside);
    const std::uint64_t size = u64_at(entry, 4);
    if (size > remaining - section_entry_size) return cut_short(place_inside);
    sections.push_back(SnarkSection{.type = type, .offset = position + section_entry_size, .size = size});
    position += section_entry_size + size;
  }
  return SnarkFile{.path = path, .descriptor = std::move(descriptor), .sections = std::move(sections)};
}

std::string describe_container_flaw(std::string_view noun, const fs::path& path, const ContainerFlaw& flaw) {
  const std::string named = std::string(noun) + " " + display_path(path);
  switch (flaw.kind) {
    case ContainerFlaw::Kind::not_regular_file:
      return named + " is not a regular file";
    case ContainerFlaw::Kind::empty:
      return named + " is empty";
    case ContainerFlaw::Kind::wrong_magic:
      return display_path(path) + " is not a " + std::string(noun);
    case ContainerFlaw::Kind::unknown_version:
      return fmt::format("{} has format version {}, not {}", named, flaw.version, snark_container_version);
    case ContainerFlaw::Kind::cut_short:
      return named + " is cut short " + flaw.cut_place;
  }
  quarnel_common::internal_fault("unknown container flaw");
}

std::vector<SnarkSection> sections_of_type(const SnarkFile& file, std::uint32_t type) {
  std::vector<SnarkSection> found;
  std::ranges::copy_if(file.sections, std::back_inserter(found),
                       [type](const SnarkSection& section) { return section.type == type; });
  return found;
}

Result<SnarkSection> header_section(const SnarkFile& file, std::string_view noun) {
  const std::vector<SnarkSection> headers = sections_of_type(file, 1);
  const std::string named = std::string(noun) + " " + display_path(file.path);
  if (headers.empty()) return quarnel_common::fail(named + " has no header section");
  if (headers.size() > 1) return quarnel_common::fail(named + " has more than one header section");
  return headers.front();
}

Result<std::string> read_field_header(const SnarkFile& file, std::string_view noun, std::size_t size,
                                      const quarnel_bn254::Limbs& modulus, const std::string& other_field) {
  const SnarkSection header = QUARNEL_TRY(header_section(file, noun));
  const std::string bytes = QUARNEL_TRY(read_section_start(file, header, size));
  // The element size first: another field's header has a size of its own.
  if (bytes.size() >= 4 && u32_at(bytes, 0) != field_element_size) return quarnel_common::fail(other_field);
  if (header.size != size) {
    return quarnel_common::fail(fmt::format("{} {} has a header section of {} bytes, not {}", noun,
                                            display_path(file.path), header.size, size));
  }
  if (field_element_at(bytes, 4) != modulus) return quarnel_common::fail(other_field);
  return bytes;
}

Result<std::string> read_section_start(const SnarkFile& file, const SnarkSection& section, std::size_t count) {
  return read_section_at(file, section, 0, count);
}

Result<std::string> read_section_at(const SnarkFile& file, const SnarkSection& section, std::uint64_t offset,
                                    std::size_t count) {
  const std::uint64_t available = offset < section.size ? section.size - offset : 0;
  return read_at(file.descriptor, file.path, section.offset + std::min(offset, section.size),
                 std::min<std::uint64_t>(available, count));
}

std::uint32_t u32_at(std::string_view bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes.at(offset + i))) << (8 * i);
  }
  return value;
}

std::uint64_t u64_at(std::string_view bytes, std::size_t offset) {
  return u32_at(bytes, offset) | (static_cast<std::uint64_t>(u32_at(bytes, offset + 4)) << 32);
}

quarnel_bn254::Limbs field_element_at(std::string_view bytes, std::size_t offset) {
  quarnel_bn254::Limbs limbs{};
  for (std::size_t i = 0; i < limbs.size(); ++i) limbs[i] = u64_at(bytes, offset + 8 * i);
  return limbs;
}

}  // namespace quarnel_circuit_runner::snark_files
