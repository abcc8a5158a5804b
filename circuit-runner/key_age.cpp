#include "circuit-runner/key_age.hpp"

#include <sys/stat.h>

#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "circuit-runner/snark_files/constraint_file.hpp"
#include "common/log.hpp"
#include "common/text_forms.hpp"
#include "common/utf8.hpp"

namespace quarnel_circuit_runner {

namespace {

std::optional<timespec> modification_time(const std::filesystem::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return status.st_mtim;
}

bool earlier(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// A path as one word of a shell command line that names the very same bytes. Bytes that
// are not UTF-8 would show as U+FFFD in a log line and so name another path: each stands
// outside the quotes as printf's octal escape, which every POSIX shell runs.
std::string shell_word(const std::filesystem::path& path) {
  const std::string& text = path.native();
  const bool plain = !text.empty() && text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                             "0123456789_./-+=:,@%") == std::string::npos;
  if (plain) return text;
  std::string quoted = "'";
  quarnel_common::utf8::for_each_chunk(text, [&quoted](const quarnel_common::utf8::Chunk& chunk) {
    for (const char character : chunk.valid) {
      if (character == '\'') {
        quoted += "'\\''";
      } else {
        quoted += character;
      }
    }
    for (const char byte : chunk.invalid) {
      quoted += fmt::format("'\"$(printf '\\{:03o}')\"'", static_cast<unsigned char>(byte));
    }
  });
  return quoted + "'";
}

// The newest regular file below `directory`, links not followed, with its time.
std::optional<std::pair<std::filesystem::path, timespec>> newest_file_below(const std::filesystem::path& directory) {
  std::optional<std::pair<std::filesystem::path, timespec>> newest;
  std::error_code error;
  for (auto entry = std::filesystem::recursive_directory_iterator(directory, error);
       !error && entry != std::filesystem::recursive_directory_iterator(); entry.increment(error)) {
    struct stat status {};
    if (::lstat(entry->path().c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
    if (!newest || earlier(newest->second, status.st_mtim)) newest = std::pair{entry->path(), status.st_mtim};
  }
  return newest;
}

}  // namespace

// It always names a powers-of-tau file: without --ptau, setup would download the default
// file of gigabytes, which a project with a file of its own does not want.
std::string remake_command(const KeyRemake& remake) {
  return "quarnel-circuit-runner --templates " + shell_word(remake.templates) + " --artifacts " +
         shell_word(remake.artifacts) + " setup --force --ptau " +
         (remake.ptau ? shell_word(*remake.ptau) : std::string("<powers-of-tau file>"));
}

void warn_if_key_predates_circuit(const std::filesystem::path& proving_key, const std::filesystem::path& constraints,
                                  const KeyRemake& remake) {
  const std::optional<timespec> key_time = modification_time(proving_key);
  const std::optional<timespec> circuit_time = modification_time(constraints);
  if (!key_time || !circuit_time || !earlier(*key_time, *circuit_time)) return;
  namespace log = quarnel_common::log;
  log::warn("the proving key is older than the compiled circuit and may not belong to it; run `" +
                remake_command(remake) + "` to make keys for this circuit",
            {log::path("proving_key", proving_key), log::path("constraints", constraints)});
}

void warn_if_templates_postdate_circuit(const std::filesystem::path& constraints, const KeyRemake& remake) {
  const std::optional<timespec> circuit_time = modification_time(constraints);
  const auto newest = newest_file_below(remake.templates);
  if (!circuit_time || !newest || !earlier(*circuit_time, newest->second)) return;
  namespace log = quarnel_common::log;
  log::warn("a template is newer than the compiled circuit, which may not be compiled from it; run `" +
                remake_command(remake) + "` to compile it again and make keys for it",
            {log::path("template", newest->first), log::path("constraints", constraints)});
}

quarnel_common::Result<void> require_keys_of_compiled_circuit(const snark_files::KeyPair& keys,
                                                              const std::filesystem::path& constraints,
                                                              const KeyRemake& remake) {
  const snark_files::CircuitSize circuit = QUARNEL_TRY(snark_files::read_circuit_size(constraints));
  return quarnel_common::with_context(
      snark_files::require_keys_of_circuit(keys, constraints, circuit),
      "the keys " + quarnel_common::display_path(keys.proving_key) + " and " +
          quarnel_common::display_path(keys.verification_key) + " were not made for the compiled circuit " +
          quarnel_common::display_path(constraints) + "; run `" + remake_command(remake) + "` to make keys for it");
}

}  // namespace quarnel_circuit_runner
