#include "common/log.hpp"

#include <chrono>
#include <cstdint>
#include <cstdlib>

#include <gtest/gtest.h>

namespace quarnel_common::log {
namespace {

constexpr std::string_view stamp = "2026-12-12T12:52:59.123456Z";

TEST(LogLine, PlainLayout) {
  Field fields[] = {text("backend", "arkworks"), display("path", std::string_view("/a b/\xFF")), flag("execute", false),
                    rendered("args", "[\"x\"]")};
  EXPECT_EQ(format_line(Level::info, "prepared command", fields, false, stamp),
            "2026-12-12T12:52:59.123456Z  INFO prepared command backend=\"arkworks\" path=/a b/\xEF\xBF\xBD "
            "execute=false args=[\"x\"]");
}

TEST(LogLine, WithoutMessageTheFirstFieldStartsTheFields) {
  Field fields[] = {display("witness", std::string_view("/w"))};
  EXPECT_EQ(format_line(Level::warn, "", fields, false, stamp), "2026-12-12T12:52:59.123456Z  WARN witness=/w");
  EXPECT_EQ(format_line(Level::error, "m", {}, false, stamp), "2026-12-12T12:52:59.123456Z ERROR m");
}

TEST(LogLine, MessageAfterFieldsIsWrittenBare) {
  Field fields[] = {text("backend", "arkworks"), flag("dry_run", true), message("would verify proof using arkworks")};
  EXPECT_EQ(format_line(Level::info, "", fields, false, stamp),
            "2026-12-12T12:52:59.123456Z  INFO backend=\"arkworks\" dry_run=true would verify proof using arkworks");
  EXPECT_EQ(format_line(Level::info, "", fields, true, stamp),
            "\x1b[2m2026-12-12T12:52:59.123456Z\x1b[0m \x1b[32m INFO\x1b[0m "
            "\x1b[3mbackend\x1b[0m\x1b[2m=\x1b[0m\"arkworks\" \x1b[3mdry_run\x1b[0m\x1b[2m=\x1b[0mtrue "
            "would verify proof using arkworks");
}

TEST(LogLine, StyledLayout) {
  Field fields[] = {flag("execute", true)};
  EXPECT_EQ(format_line(Level::info, "msg", fields, true, stamp),
            "\x1b[2m2026-12-12T12:52:59.123456Z\x1b[0m \x1b[32m INFO\x1b[0m msg \x1b[3mexecute\x1b[0m\x1b[2m=\x1b[0mtrue");
  EXPECT_EQ(format_line(Level::warn, "", {}, true, stamp),
            "\x1b[2m2026-12-12T12:52:59.123456Z\x1b[0m \x1b[33m WARN\x1b[0m ");
}

// Known answers from `date -u -d @<seconds>`; the zone is set far from UTC so that a
// local-time slip would show.
TEST(LogLine, TimestampIsUtcWhateverTheTimeZone) {
  using std::chrono::microseconds;
  struct Case {
    std::int64_t since_epoch;  // microseconds
    const char* expected;
  };
  const Case cases[] = {
      {0, "1970-01-01T00:00:00.000000Z"},
      {951782400'000001, "2000-02-29T00:00:00.000001Z"},
      {1729444748'123456, "2024-10-20T17:19:08.123456Z"},
      {1767225599'999999, "2025-12-31T23:59:59.999999Z"},
      {4102444799'500000, "2099-12-31T23:59:59.500000Z"},
      {-1, "1969-12-31T23:59:59.999999Z"},
  };
  const char* previous = std::getenv("TZ");
  std::string saved = previous ? previous : "";
  ::setenv("TZ", "CHAST-12:45", 1);
  ::tzset();
  for (const Case& c : cases) {
    EXPECT_EQ(utc_timestamp(std::chrono::sys_time<microseconds>(microseconds(c.since_epoch))), c.expected);
  }
  if (previous) ::setenv("TZ", saved.c_str(), 1);
  else ::unsetenv("TZ");
  ::tzset();
}

TEST(LogLine, TimestampHasMicrosecondsAndZ) {
  std::string now = utc_timestamp_now();
  ASSERT_EQ(now.size(), 27u) << now;
  EXPECT_EQ(now[10], 'T');
  EXPECT_EQ(now[19], '.');
  EXPECT_EQ(now.back(), 'Z');
}

}  // namespace
}  // namespace quarnel_common::log
