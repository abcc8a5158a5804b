#include "circuit-runner/key_age.hpp"

#include <sys/stat.h>

#include <optional>

#include "common/log.hpp"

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

}  // namespace

void warn_if_key_predates_circuit(const std::filesystem::path& proving_key, const std::filesystem::path& constraints) {
  const std::optional<timespec> key_time = modification_time(proving_key);
  const std::optional<timespec> circuit_time = modification_time(constraints);
  if (!key_time || !circuit_time || !earlier(*key_time, *circuit_time)) return;
  namespace log = quarnel_common::log;
  log::warn("the proving key is older than the compiled circuit and may not belong to it; "
            "run `quarnel-circuit-runner setup --force` to make keys for this circuit",
            {log::path("proving_key", proving_key), log::path("constraints", constraints)});
}

}  // namespace quarnel_circuit_runner
