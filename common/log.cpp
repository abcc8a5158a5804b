#include "common/log.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "common/environment.hpp"
#include "common/error.hpp"
#include "common/file_descriptor.hpp"
#include "common/text_forms.hpp"

namespace quarnel_common::log {

namespace {

bool installed = false;
bool styling = true;

constexpr std::string_view reset = "\x1b[0m";
constexpr std::string_view dimmed = "\x1b[2m";
constexpr std::string_view italic = "\x1b[3m";

std::string_view level_text(Level level) {
  switch (level) {
    case Level::error: return "ERROR";
    case Level::warn: return " WARN";
    case Level::info: return " INFO";
    case Level::debug: return "DEBUG";
    case Level::trace: return "TRACE";
  }
  return "";
}

std::string_view level_colour(Level level) {
  switch (level) {
    case Level::error: return "\x1b[31m";
    case Level::warn: return "\x1b[33m";
    case Level::info: return "\x1b[32m";
    case Level::debug: return "\x1b[34m";
    case Level::trace: return "\x1b[35m";
  }
  return "";
}

bool no_color_requested() {
  const auto value = unicode_environment_variable("NO_COLOR");
  return value && !value->empty();
}

}  // namespace

Field text(std::string_view name, std::string_view value) { return {name, debug_text(value)}; }
Field display(std::string_view name, std::string_view bytes) { return {name, display_form(bytes)}; }
Field path(std::string_view name, const std::filesystem::path& value) { return {name, display_path(value)}; }
Field flag(std::string_view name, bool value) { return {name, value ? "true" : "false"}; }
Field rendered(std::string_view name, std::string value) { return {name, std::move(value)}; }
Field message(std::string_view text) { return {"", std::string(text)}; }

void install() {
  if (installed) {
    internal_fault("Unable to install global subscriber: the log output of this process is installed already");
  }
  installed = true;
  styling = !no_color_requested();
}

std::string utc_timestamp(std::chrono::sys_time<std::chrono::microseconds> instant) {
  const auto whole_seconds = std::chrono::floor<std::chrono::seconds>(instant);
  const auto microseconds = (instant - whole_seconds).count();
  // fmt formats a time point in local time; the log speaks UTC whatever TZ says.
  const std::tm utc = fmt::gmtime(std::chrono::system_clock::to_time_t(whole_seconds));
  return fmt::format("{:%Y-%m-%dT%H:%M:%S}.{:06}Z", utc, microseconds);
}

std::string utc_timestamp_now() {
  return utc_timestamp(std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now()));
}

std::string format_line(Level level, std::string_view message, std::span<const Field> fields, bool styled,
                        std::string_view timestamp) {
  std::string line;
  if (styled) {
    line = fmt::format("{}{}{} {}{}{} ", dimmed, timestamp, reset, level_colour(level), level_text(level), reset);
  } else {
    line = fmt::format("{} {} ", timestamp, level_text(level));
  }
  bool first = true;
  if (!message.empty()) {
    line += message;
    first = false;
  }
  for (const Field& field : fields) {
    if (!first) line += ' ';
    first = false;
    if (field.name.empty()) {
      line += field.value;
    } else if (styled) {
      line += fmt::format("{}{}{}{}={}{}", italic, field.name, reset, dimmed, reset, field.value);
    } else {
      line += fmt::format("{}={}", field.name, field.value);
    }
  }
  return line;
}

void event(Level level, std::string_view message, std::span<const Field> fields) {
  if (level == Level::debug || level == Level::trace) return;
  std::string line = format_line(level, message, fields, installed ? styling : false, utc_timestamp_now());
  line += '\n';
  if (auto written = write_all(STDOUT_FILENO, line); !written) {
    // One report for the whole line; when standard error fails too, nothing is left to tell.
    const std::string report = fmt::format(
        "quarnel-circuit-runner: failed to write a log line to standard output: {}\n", written.error().message());
    write_all(STDERR_FILENO, report);
  }
}

}  // namespace quarnel_common::log
