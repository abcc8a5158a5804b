#pragma once

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

// Structured log events, one line each on standard output:
//   2026-12-12T12:52:59.123456Z  INFO message name=value name=value
namespace quarnel_common::log {

enum class Level { error, warn, info, debug, trace };

// One named field with its value already in the form it is written in.
struct Field {
  std::string_view name;
  std::string value;
};

// A text value, written in debug form between double quotes.
Field text(std::string_view name, std::string_view value);
// A path or captured output, written bare in display form.
Field display(std::string_view name, std::string_view bytes);
Field path(std::string_view name, const std::filesystem::path& value);
// A flag, written true or false.
Field flag(std::string_view name, bool value);
// A value already rendered by the caller (an argument list, an enumeration's name).
Field rendered(std::string_view name, std::string value);
// The event's message placed among the fields (for an event whose message follows
// some fields): written bare, without a name.
Field message(std::string_view text);

// Installs the process-wide log output; styling is on unless NO_COLOR holds a
// non-empty value. A second installation is an internal fault.
void install();

// Writes one event. An empty message writes the fields alone. Events below INFO
// are dropped. A failed write is reported on standard error and changes nothing else.
void event(Level level, std::string_view message, std::span<const Field> fields);

inline void info(std::string_view message, std::initializer_list<Field> fields = {}) {
  event(Level::info, message, std::span(fields.begin(), fields.size()));
}
inline void warn(std::string_view message, std::initializer_list<Field> fields = {}) {
  event(Level::warn, message, std::span(fields.begin(), fields.size()));
}
inline void debug(std::string_view message, std::initializer_list<Field> fields = {}) {
  event(Level::debug, message, std::span(fields.begin(), fields.size()));
}

// The line that `event` would write for the given time, without its final line
// break; exposed so that the layout can be checked against fixed timestamps.
std::string format_line(Level level, std::string_view message, std::span<const Field> fields, bool styled,
                        std::string_view timestamp);

// An instant in UTC as 2026-12-12T12:52:59.123456Z, whatever the time zone.
std::string utc_timestamp(std::chrono::sys_time<std::chrono::microseconds> instant);
// The current UTC time in that form.
std::string utc_timestamp_now();

}  // namespace quarnel_common::log
