#include "common/log.hpp"

#include <cstdlib>
#include <ctime>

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

TEST(LogLine, TimestampIsUtcWhateverTheTimeZone) {
  const char* previous = std::getenv("TZ");
  std::string saved = previous ? previous : "";
  ::setenv("TZ", "CHAST-12:45", 1);
  ::tzset();
  std::string logged = utc_timestamp_now();
  std::time_t now = std::time(nullptr);
  if (previous) ::setenv("TZ", saved.c_str(), 1);
  else ::unsetenv("TZ");
  ::tzset();
  char expected_hour[3];
  std::strftime(expected_hour, sizeof expected_hour, "%H", std::gmtime(&now));
  EXPECT_EQ(logged.substr(11, 2), expected_hour) << logged;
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
