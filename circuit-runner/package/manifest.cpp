#include "circuit-runner/package/manifest.hpp"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <nlohmann/json.hpp>

namespace quarnel_circuit_runner::package {

std::string manifest_text(const CircuitManifest& manifest) {
  nlohmann::ordered_json json;
  json["circuit_version"] = manifest.circuit_version;
  json["source_commit"] = manifest.source_commit;
  json["vk_sha256"] = manifest.vk_sha256;
  json["zkey_sha256"] = manifest.zkey_sha256;
  json["r1cs_sha256"] = manifest.r1cs_sha256;
  json["ptau"] = manifest.ptau;
  json["created_at"] = manifest.created_at;
  // The values arrive as valid UTF-8; replacing instead of throwing keeps a stray byte
  // from ending the process.
  return json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

std::string rfc3339_utc_seconds(std::chrono::system_clock::time_point time) {
  // fmt formats a time_point in local time; the broken-down UTC time is what is meant.
  return fmt::format("{:%Y-%m-%dT%H:%M:%SZ}", fmt::gmtime(std::chrono::system_clock::to_time_t(time)));
}

}  // namespace quarnel_circuit_runner::package
