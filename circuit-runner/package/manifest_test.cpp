#include "circuit-runner/package/manifest.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace quarnel_circuit_runner::package {
namespace {

using namespace std::chrono;

TEST(ManifestText, SevenKeysInOrderIndentedWithOneFinalLineFeed) {
  const CircuitManifest manifest{
      .circuit_version = "1.2.0",
      .source_commit = "quote \" backslash \\ tab \t bell \x07 caf\xC3\xA9",
      .vk_sha256 = "aa",
      .zkey_sha256 = "bb",
      .r1cs_sha256 = "cc",
      .ptau = "ppot_0080_21.ptau",
      .created_at = "2025-01-02T03:04:05Z",
  };
  EXPECT_EQ(manifest_text(manifest),
            "{\n"
            "  \"circuit_version\": \"1.2.0\",\n"
            "  \"source_commit\": \"quote \\\" backslash \\\\ tab \\t bell \\u0007 caf\xC3\xA9\",\n"
            "  \"vk_sha256\": \"aa\",\n"
            "  \"zkey_sha256\": \"bb\",\n"
            "  \"r1cs_sha256\": \"cc\",\n"
            "  \"ptau\": \"ppot_0080_21.ptau\",\n"
            "  \"created_at\": \"2025-01-02T03:04:05Z\"\n"
            "}\n");
}

TEST(Rfc3339UtcSeconds, WholeSecondsInUtcWhateverTheLocalZone) {
  const char* previous = std::getenv("TZ");
  const std::string saved = previous ? previous : "";
  ::setenv("TZ", "CHAST-12:45", 1);  // UTC+12:45: neither the hour nor the date is the same as in UTC
  ::tzset();
  const auto time = sys_days{year{2025} / 1 / 2} + hours{3} + minutes{4} + seconds{5} + milliseconds{999};
  EXPECT_EQ(rfc3339_utc_seconds(time), "2025-01-02T03:04:05Z");
  EXPECT_EQ(rfc3339_utc_seconds(sys_days{year{2024} / 12 / 31} + hours{23} + minutes{59} + seconds{59}),
            "2024-12-31T23:59:59Z");
  if (previous) ::setenv("TZ", saved.c_str(), 1);
  else ::unsetenv("TZ");
  ::tzset();
}

}  // namespace
}  // namespace quarnel_circuit_runner::package
