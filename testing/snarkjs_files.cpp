#include "testing/snarkjs_files.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include "testing/pipeline.hpp"
#include "testing/powers_of_tau.hpp"
#include "testing/program.hpp"

namespace quarnel_testing {

namespace fs = std::filesystem;

namespace {

// Prints [[type, offset, size], ...] for the file and magic given as arguments.
constexpr const char* section_table_script = R"(
import { pathToFileURL } from "node:url";
const [reader, file, magic] = process.argv.slice(1);
const { readBinFile } = await import(pathToFileURL(reader).href);
const { fd, sections } = await readBinFile(file, magic, 1);
const table = [];
sections.forEach((list, type) => { for (const section of list ?? []) table.push([type, section.p, section.size]); });
await fd.close();
console.log(JSON.stringify(table));
)";

fs::path toolchain_lock() { return source_dir() / "toolchain" / "package-lock.json"; }

// `value` in its `width` lowest bytes, least significant first.
std::string little_endian(std::uint64_t value, std::size_t width) {
  std::string bytes(width, '\0');
  for (std::size_t i = 0; i < width; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xff);
  return bytes;
}

// The number after "# of <what>: " in the output of `snarkjs r1cs info`.
std::uint32_t info_count(const std::string& output, const std::string& what) {
  const std::string label = "# of " + what + ": ";
  const auto at = output.find(label);
  if (at == std::string::npos) throw std::runtime_error("no " + label + " in:\n" + output);
  return static_cast<std::uint32_t>(std::stoul(output.substr(at + label.size())));
}

}  // namespace

std::vector<SnarkjsSection> snarkjs_section_table(const fs::path& file, const std::string& magic) {
  const fs::path reader =
      source_dir() / "toolchain" / "node_modules" / "@iden3" / "binfileutils" / "src" / "binfileutils.js";
  ProgramOptions options;
  options.env["PATH"] = toolchain_path();
  const auto run = run_program({"node", "--input-type=module", "-e", section_table_script, reader.string(),
                                file.string(), magic},
                               options);
  if (run.exit_status != 0) {
    throw std::runtime_error("snarkjs's reader failed on " + file.string() + ":\n" + run.out + run.err);
  }
  std::vector<SnarkjsSection> table;
  for (const auto& entry : nlohmann::json::parse(run.out)) {
    table.push_back(SnarkjsSection{.type = entry.at(0).get<std::uint32_t>(),
                                   .offset = entry.at(1).get<std::uint64_t>(),
                                   .size = entry.at(2).get<std::uint64_t>()});
  }
  std::ranges::sort(table, {}, &SnarkjsSection::offset);
  return table;
}

SnarkjsSection section_of_type(const std::vector<SnarkjsSection>& table, std::uint32_t type) {
  const auto found = std::ranges::find(table, type, &SnarkjsSection::type);
  if (found == table.end()) throw std::runtime_error("no section " + std::to_string(type));
  return *found;
}

std::string with_u32_at(std::string bytes, std::uint64_t offset, std::uint32_t value) {
  for (std::uint64_t i = 0; i < 4; ++i) bytes.at(offset + i) = static_cast<char>((value >> (8 * i)) & 0xff);
  return bytes;
}

std::string with_section_contents(const std::string& bytes, const SnarkjsSection& section,
                                  const std::string& contents) {
  return bytes.substr(0, section.offset - 8) + little_endian(contents.size(), 8) + contents +
         bytes.substr(section.offset + section.size);
}

std::string with_section_repeated(const std::string& bytes, const SnarkjsSection& section) {
  std::uint32_t section_count = 0;
  for (std::uint64_t i = 0; i < 4; ++i) {
    section_count |= std::uint32_t{static_cast<unsigned char>(bytes.at(8 + i))} << (8 * i);
  }
  return with_u32_at(bytes, 8, section_count + 1) + little_endian(section.type, 4) + little_endian(section.size, 8) +
         bytes.substr(section.offset, section.size);
}

std::string as_left_by_stopped_writer(const std::string& bytes, const SnarkjsSection& section) {
  return with_section_contents(bytes.substr(0, section.offset + section.size), section, "") +
         bytes.substr(section.offset, section.size / 2);
}

std::vector<std::string> naming_path(std::vector<std::string> expected, const fs::path& path) {
  for (auto& message : expected) {
    const auto at = message.find("<path>");
    if (at != std::string::npos) message.replace(at, std::string_view("<path>").size(), path.string());
  }
  return expected;
}

SnarkjsCircuitInfo snarkjs_r1cs_info(const fs::path& r1cs) {
  ProgramOptions options;
  options.env["PATH"] = toolchain_path();
  const auto run = run_program({"snarkjs", "r1cs", "info", r1cs.string()}, options);
  if (run.exit_status != 0) {
    throw std::runtime_error("snarkjs r1cs info failed on " + r1cs.string() + ":\n" + run.out + run.err);
  }
  return SnarkjsCircuitInfo{.wires = info_count(run.out, "Wires"),
                            .constraints = info_count(run.out, "Constraints"),
                            .public_inputs = info_count(run.out, "Public Inputs"),
                            .outputs = info_count(run.out, "Outputs")};
}

SnarkjsKeyCounts snarkjs_zkey_counts(const fs::path& zkey) {
  const TempDir dir;
  ProgramOptions options;
  options.work_dir = dir.path();
  options.env["PATH"] = toolchain_path();
  options.env["NODE_OPTIONS"] = std::string("--max-old-space-size=") + test_node_heap_mb;
  const fs::path exported = dir / "zkey.json";
  const auto run = run_program({"snarkjs", "zkey", "export", "json", zkey.string(), exported.string()}, options);
  if (run.exit_status != 0) {
    throw std::runtime_error("snarkjs zkey export json failed on " + zkey.string() + ":\n" + run.out + run.err);
  }
  const auto json = nlohmann::json::parse(read_file(exported));
  return SnarkjsKeyCounts{.variables = json.at("nVars").get<std::uint32_t>(),
                          .public_signals = json.at("nPublic").get<std::uint32_t>(),
                          .domain_size = json.at("domainSize").get<std::uint32_t>()};
}

fs::path bls12_381_tiny_circuit() {
  const std::vector<fs::path> inputs{tiny_circuit_templates() / "main.circom", toolchain_lock()};
  const fs::path directory = cached_directory("tiny-bls12-381", inputs, [](const fs::path& output) {
    ProgramOptions options;
    options.env["PATH"] = toolchain_path();
    const auto run = run_program({"circom", (tiny_circuit_templates() / "main.circom").string(), "--r1cs",
                                  "--prime", "bls12381", "-o", output.string()},
                                 options);
    if (run.exit_status != 0) {
      throw std::runtime_error("compiling the tiny circuit for BLS12-381 failed:\n" + run.out + run.err);
    }
  });
  return directory / "main.r1cs";
}

}  // namespace quarnel_testing
