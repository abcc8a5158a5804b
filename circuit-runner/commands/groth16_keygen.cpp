#include "circuit-runner/commands/groth16_keygen.hpp"

#include <sys/random.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <initializer_list>
#include <limits>
#include <span>

#include <fmt/format.h>

#include "circuit-runner/commands/ceremony_files.hpp"
#include "circuit-runner/commands/program_step.hpp"
#include "circuit-runner/runner/command_spec.hpp"
#include "circuit-runner/runner/node_heap.hpp"
#include "circuit-runner/snark_files/circuit_keys.hpp"
#include "circuit-runner/snark_files/constraint_file.hpp"
#include "circuit-runner/snark_files/key_files.hpp"
#include "circuit-runner/snark_files/powers_of_tau_file.hpp"
#include "common/environment.hpp"
#include "common/paths.hpp"
#include "common/text_forms.hpp"
#include "shared/byte_text.hpp"

namespace quarnel_circuit_runner::commands {

namespace fs = std::filesystem;
using quarnel_common::Result;
using snark_files::check_proving_key;
using snark_files::check_verification_key;
using snark_files::CircuitSize;
using snark_files::KeyPair;
using snark_files::PowersOfTau;
using snark_files::ProvingKeyHeader;
using snark_files::read_circuit_size;
using snark_files::read_powers_of_tau;
using snark_files::require_keys_of_circuit;
using snark_files::require_powers_of_tau_fits;
using snark_files::VerificationKeyHeader;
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

Result<void> proving_key_whole(const fs::path& key) {
  QUARNEL_TRY(check_proving_key(key));
  return {};
}

Result<void> verification_key_whole(const fs::path& key) {
  QUARNEL_TRY(check_verification_key(key));
  return {};
}

// Runs one snarkjs step as the maker of `output`. snarkjs reports some failures only in
// its log and still exits 0, and one cut off mid-write leaves a partial key; either way
// the output is not taken.
Result<void> run_snarkjs_step(const CommandSpec& step, const StepOutput& output, bool execute) {
  return run_step(step, fmt::format("snarkjs {} {}", step.args.at(0), step.args.at(1)), std::span(&output, 1),
                  execute);
}

// snarkjs made both keys from `constraints`, so they must fit it; checked all the same
// before they replace keys that a published release may rest on.
Result<void> require_staged_keys_of_circuit(const StagedKeys& keys, const fs::path& constraints) {
  const CircuitSize circuit = QUARNEL_TRY(read_circuit_size(constraints));
  const VerificationKeyHeader verifying = QUARNEL_TRY(check_verification_key(keys.verification.staged));
  for (const StepOutput* proving_key : {&keys.contributed, &keys.final_key}) {
    const ProvingKeyHeader proving = QUARNEL_TRY(check_proving_key(proving_key->staged));
    const KeyPair pair{.proving_key = proving_key->staged,
                       .proving = proving,
                       .verification_key = keys.verification.staged,
                       .verifying = verifying};
    QUARNEL_TRY(with_context(require_keys_of_circuit(pair, constraints, circuit),
                             "the ceremony made keys that do not fit its own circuit"));
  }
  return {};
}

}  // namespace

Result<CeremonySettings> read_ceremony_settings() {
  CeremonySettings settings;
  settings.beacon = QUARNEL_TRY(beacon_text());
  settings.beacon_rounds = QUARNEL_TRY(beacon_rounds());
  QUARNEL_TRY(runner::node_heap_megabytes());
  return settings;
}

Result<StagedKeys> make_keys_aside(const CeremonyFiles& files, const fs::path& constraints, const fs::path& ptau,
                                   const std::optional<std::string>& contributor, const CeremonySettings& settings,
                                   quarnel_common::TemporaryFiles& temporaries, bool execute) {
  const fs::path work_dir = files.circuit_dir.parent_path();
  if (execute) {
    for (const fs::path* input : {&ptau, &constraints}) QUARNEL_TRY(quarnel_common::require_file(*input));
    for (const fs::path* key : {&files.initial_key, &files.verification_key}) {
      QUARNEL_TRY(quarnel_common::ensure_directory(key->parent_path()));
    }
  }
  const StepOutput initial = stage_output(temporaries, files.initial_key, proving_key_whole);
  const StagedKeys keys{
      .contributed = stage_output(temporaries, files.contributed_key, proving_key_whole),
      .final_key = stage_output(temporaries, files.final_key, proving_key_whole),
      .verification = stage_output(temporaries, files.verification_key, verification_key_whole),
  };

  CommandSpec setup_step("snarkjs", work_dir);
  setup_step.arg("groth16").arg("setup").arg_path(constraints).arg_path(ptau).arg_path(initial.staged);
  QUARNEL_TRY(run_snarkjs_step(setup_step, initial, execute));

  CommandSpec contribution("snarkjs", work_dir);
  contribution.arg("zkey").arg("contribute").arg_path(initial.staged).arg_path(keys.contributed.staged).arg("-v");
  if (contributor) contribution.arg("--name=" + *contributor);
  contribution.arg("-e=" + contribution_entropy());
  QUARNEL_TRY(run_snarkjs_step(contribution, keys.contributed, execute));

  CommandSpec beacon_step("snarkjs", work_dir);
  beacon_step.arg("zkey")
      .arg("beacon")
      .arg_path(keys.contributed.staged)
      .arg_path(keys.final_key.staged)
      .arg(settings.beacon)
      .arg(std::to_string(settings.beacon_rounds));
  QUARNEL_TRY(run_snarkjs_step(beacon_step, keys.final_key, execute));

  CommandSpec export_step("snarkjs", work_dir);
  export_step.arg("zkey")
      .arg("export")
      .arg("verificationkey")
      .arg_path(keys.final_key.staged)
      .arg_path(keys.verification.staged);
  QUARNEL_TRY(run_snarkjs_step(export_step, keys.verification, execute));

  if (execute) QUARNEL_TRY(require_staged_keys_of_circuit(keys, constraints));
  return keys;
}

Result<void> check_key_places(const CeremonyFiles& files) {
  for (const fs::path* key : {&files.initial_key, &files.contributed_key, &files.final_key, &files.verification_key}) {
    QUARNEL_TRY(quarnel_common::check_replaceable(*key));
  }
  return {};
}

void add_key_publication(const StagedKeys& keys, const CeremonyFiles& files,
                         quarnel_common::Publication& publication) {
  publication.removed_first.push_back(files.verification_key);
  for (const StepOutput* key : {&keys.contributed, &keys.final_key, &keys.verification}) {
    publication.placements.push_back({.built = key->staged, .place = key->place});
  }
  // The initial key carries no contribution; only the contributed and final keys are kept.
  publication.removed_after.push_back(files.initial_key);
}

Result<SetupKeys> run_groth16_keygen(const quarnel_shared::ArtifactsLayout& layout, const fs::path& ptau,
                                     const std::optional<std::string>& contributor, const CeremonySettings& settings,
                                     bool execute) {
  const CeremonyFiles files = ceremony_files(layout);
  quarnel_common::TemporaryFiles temporaries;
  const StagedKeys keys =
      QUARNEL_TRY(make_keys_aside(files, files.constraints, ptau, contributor, settings, temporaries, execute));
  if (execute) {
    quarnel_common::Publication publication;
    add_key_publication(keys, files, publication);
    QUARNEL_TRY(quarnel_common::publish_unless_interrupted(publication));
  }
  return SetupKeys{.proving_key = files.final_key, .verification_key = files.verification_key};
}

Result<void> check_ceremony_inputs(const fs::path& ptau, const fs::path& constraints, const fs::path& circuit_name) {
  const PowersOfTau powers = QUARNEL_TRY(read_powers_of_tau(ptau));
  const CircuitSize circuit = QUARNEL_TRY(read_circuit_size(constraints));
  return require_powers_of_tau_fits(ptau, powers, circuit_name, circuit);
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
