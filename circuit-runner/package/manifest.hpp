#pragma once

#include <chrono>
#include <string>

namespace quarnel_circuit_runner::package {

// The release manifest; serialised, the field names are its JSON keys, in this order.
struct CircuitManifest {
  std::string circuit_version;
  std::string source_commit;
  std::string vk_sha256;
  std::string zkey_sha256;
  std::string r1cs_sha256;
  std::string ptau;
  std::string created_at;
};

// The manifest as a JSON object indented by two spaces, with one line feed at the end.
std::string manifest_text(const CircuitManifest& manifest);

// 2025-01-02T03:04:05Z: RFC 3339 in UTC with whole seconds.
std::string rfc3339_utc_seconds(std::chrono::system_clock::time_point time);

}  // namespace quarnel_circuit_runner::package
