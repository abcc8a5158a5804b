#include "circuit-runner/commands/groth16_keygen.hpp"

#include <sys/random.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <initializer_list>
#include <limits>

#include <fmt/format.h>

#include "circuit-runner/commands/ceremony_files.hpp"
#include "circuit-runner/snark_files/constraint_file.hpp"
#include "circuit-runner/snark_files/key_files.hpp"
#include "circuit-runner/snark_files/powers_of_tau_file.hpp"
#include "circuit-runner/commands/program_step.hpp"
#include "circuit-runner/runner/command_spec.hpp"
#include "circuit-runner/runner/node_heap.hpp"
#include "common/environment.hpp"
#include "common/paths.hpp"
#include "common/text_forms.hpp"
#include "shared/byte_text.hpp"

namespace quarnel_circuit_runner::commands {

namespace fs = std::filesystem;
using quarnel_common::Result;
using snark_files::CircuitSize;
using snark_files::PowersOfTau;
using snark_files::check_proving_key;
using snark_files::check_verification_key;
using snark_files::read_circuit_size;
using snark_files::read_powers_of_tau;
using snark_files::require_powers_of_tau_fits;
using runner::CommandSpec;

namespace {

constexpr std::string_view default_beacon =
    "9c41e7a03b5d28f6170ce4ab8d3962f05e7b1c84a6d0392fb7e15c6048ad93e27f0b5c18d6e3a49f20c7b8e1";
constexpr std::uint32_t default_beacon_rounds = 10;

std::uint32_t draw_os_random_u32() {
  std::uint32_t value = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(&value);
  std::size_t filled = 0;
  while (filled < sizeof value) {
    ssize_t drawn = ::getrandom(bytes + filled, sizeof value - filled, 0);
    if (drawn < 0) {
      if (errno == EINTR) continue;
      quarnel_common::internal_fault("the operating system's random source failed: " +
                                     quarnel_common::Error::from_errno(errno).message());
    }
    filled += static_cast<std::size_t>(drawn);
  }
  return value;
}

// Sixteen bytes, each the low byte of its own 32-bit draw, as 32 lowercase hex digits.
std::string contribution_entropy() {
  std::array<std::uint8_t, 16> bytes{};
  for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(draw_os_random_u32() & 0xffu);
  return quarnel_shared::lower_hex(bytes);
}

// snarkjs takes 1 to 255 bytes written as pairs of hex digits, without a "0x".
bool is_beacon_hex(std::string_view text) {
  return text.size() % 2 == 0 && text.size() <= 2 * 255 &&
         text.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

Result<std::string> beacon_text() {
  const std::string_view value =
      QUARNEL_TRY(quarnel_common::setting_variable("QUARNEL_ZKEY_BEACON")).value_or(default_beacon);
  const std::string_view trimmed = quarnel_common::trim_unicode_whitespace(value);
  if (trimmed.empty()) {
    return quarnel_common::fail("QUARNEL_ZKEY_BEACON cannot be empty (or set a non-empty default beacon)");
  }
  if (!is_beacon_hex(trimmed)) {
    return quarnel_common::fail(
        "QUARNEL_ZKEY_BEACON must be hexadecimal digits, an even number of them, at most 510, got " +
        quarnel_common::debug_text(value));
  }
  return std::string(trimmed);
}

// snarkjs iterates the beacon 2^rounds times and accepts 10 to 63.
Result<std::uint32_t> beacon_rounds() {
  const auto value = QUARNEL_TRY(quarnel_common::setting_variable("QUARNEL_ZKEY_BEACON_ROUNDS"));
  if (!value) return default_beacon_rounds;
  const std::uint32_t rounds = QUARNEL_TRY(parse_u32("QUARNEL_ZKEY_BEACON_ROUNDS", *value));
  if (rounds < 10 || rounds > 63) {
    return quarnel_common::fail(fmt::format("QUARNEL_ZKEY_BEACON_ROUNDS must be between 10 and 63, got {}", rounds));
  }
  return rounds;
}

// A key that stayed would pass for the output of the run that failed to replace it,
// so one that cannot be removed ends the run.
constexpr const char* stale_key_message = "failed to remove stale key: ";

Result<void> proving_key_whole(const fs::path& key) {
  QUARNEL_TRY(check_proving_key(key));
  return {};
}
Result<void> verification_key_whole(const fs::path& key) {
  QUARNEL_TRY(check_verification_key(key));
  return {};
}

Result<void> remove_stale_key(const fs::path& key) { return quarnel_common::remove_stale_file(key, stale_key_message); }

// Runs one snarkjs step as the maker of `output`, which must come out whole. snarkjs
// reports some failures only in its log and still exits 0, and one cut off mid-write
// leaves a partial key; either way the output must not stay to pass for this step's work.
Result<void> run_snarkjs_step(const CommandSpec& step, const fs::path& output,
                              Result<void> (*check_whole)(const fs::path&), bool execute) {
  const StepOutput outputs[] = {
      {.path = output, .stale_removal_message = stale_key_message, .check_whole = check_whole}};
  return run_step(step, fmt::format("snarkjs {} {}", step.args.at(0), step.args.at(1)), outputs, execute);
}

}  // namespace

Result<CeremonySettings> read_ceremony_settings() {
  CeremonySettings settings;
  settings.beacon = QUARNEL_TRY(beacon_text());
  settings.beacon_rounds = QUARNEL_TRY(beacon_rounds());
  QUARNEL_TRY(runner::node_heap_megabytes());
  return settings;
}

Result<SetupKeys> run_groth16_keygen(const quarnel_shared::ArtifactsLayout& layout, const fs::path& ptau,
                                     const std::optional<std::string>& contributor, const CeremonySettings& settings,
                                     bool force, bool execute) {
  const CeremonyFiles files = ceremony_files(layout);
  const fs::path work_dir = files.circuit_dir.parent_path();

  if (execute) {
    for (const fs::path* input : {&ptau, &files.constraints}) QUARNEL_TRY(quarnel_common::require_file(*input));
    for (const fs::path* key :
         {&files.initial_key, &files.contributed_key, &files.final_key, &files.verification_key}) {
      QUARNEL_TRY(quarnel_common::ensure_directory(key->parent_path()));
    }
    // With force no key of an earlier ceremony survives, even when the first step fails.
    if (force) {
      for (const fs::path* key : {&files.initial_key, &files.contributed_key}) QUARNEL_TRY(remove_stale_key(*key));
    }
    QUARNEL_TRY(remove_earlier_ceremony_results(files));
  }

  CommandSpec setup_step("snarkjs", work_dir);
  setup_step.arg("groth16").arg("setup").arg_path(files.constraints).arg_path(ptau).arg_path(files.initial_key);
  QUARNEL_TRY(run_snarkjs_step(setup_step, files.initial_key, proving_key_whole, execute));

  CommandSpec contribution("snarkjs", work_dir);
  contribution.arg("zkey").arg("contribute").arg_path(files.initial_key).arg_path(files.contributed_key).arg("-v");
  if (contributor) contribution.arg("--name=" + *contributor);
  contribution.arg("-e=" + contribution_entropy());
  QUARNEL_TRY(run_snarkjs_step(contribution, files.contributed_key, proving_key_whole, execute));

  CommandSpec beacon_step("snarkjs", work_dir);
  beacon_step.arg("zkey")
      .arg("beacon")
      .arg_path(files.contributed_key)
      .arg_path(files.final_key)
      .arg(settings.beacon)
      .arg(std::to_string(settings.beacon_rounds));
  QUARNEL_TRY(run_snarkjs_step(beacon_step, files.final_key, proving_key_whole, execute));

  CommandSpec export_step("snarkjs", work_dir);
  export_step.arg("zkey")
      .arg("export")
      .arg("verificationkey")
      .arg_path(files.final_key)
      .arg_path(files.verification_key);
  QUARNEL_TRY(run_snarkjs_step(export_step, files.verification_key, verification_key_whole, execute));

  // The initial key carries no contribution; only the contributed and final keys are
  // kept. One that stays is harmless: every ceremony replaces it in its first step.
  if (execute) ::unlink(files.initial_key.c_str());
  return SetupKeys{.proving_key = files.final_key, .verification_key = files.verification_key};
}

Result<void> check_ceremony_inputs(const fs::path& ptau, const fs::path& constraints) {
  const PowersOfTau powers = QUARNEL_TRY(read_powers_of_tau(ptau));
  const CircuitSize circuit = QUARNEL_TRY(read_circuit_size(constraints));
  return require_powers_of_tau_fits(ptau, powers, constraints, circuit);
}

Result<void> remove_earlier_ceremony_results(const CeremonyFiles& files) {
  for (const fs::path* key : {&files.final_key, &files.verification_key}) QUARNEL_TRY(remove_stale_key(*key));
  return {};
}

Result<std::uint32_t> parse_u32(std::string_view name, std::string_view value) {
  auto failure = [name](std::string_view reason) {
    return quarnel_common::fail(fmt::format("{} cannot be parsed as u32: {}", name, reason));
  };
  if (value.empty()) return failure("cannot parse integer from empty string");
  std::string_view digits = value;
  // A lone "+" stays, to be rejected below as a character that is not a digit.
  if (digits.size() > 1 && digits.front() == '+') digits.remove_prefix(1);
  std::uint64_t number = 0;
  // Left to right, the first problem met decides the reason.
  for (char character : digits) {
    if (character < '0' || character > '9') return failure("invalid digit found in string");
    number = number * 10 + static_cast<unsigned>(character - '0');
    if (number > std::numeric_limits<std::uint32_t>::max()) return failure("number too large to fit in target type");
  }
  return static_cast<std::uint32_t>(number);
}

}  // namespace quarnel_circuit_runner::commands
