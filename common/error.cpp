#include "common/error.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <fmt/format.h>

namespace quarnel_common {

Error::Error(std::string message, std::string kind) : chain_{std::move(message)}, kind_(std::move(kind)) {}

Error Error::from_errno(int error_number) {
  return Error(fmt::format("{} (os error {})", std::strerror(error_number), error_number));
}

Error Error::with_os_cause(std::string message, int error_number) {
  return from_errno(error_number).context(std::move(message));
}

Error Error::context(std::string message) && {
  chain_.insert(chain_.begin(), std::move(message));
  return std::move(*this);
}

Error Error::context(std::string message) const& { return Error(*this).context(std::move(message)); }

namespace {

// Writes one cause, indenting its continuation lines to the cause's text.
void append_cause(std::string& out, std::string_view text, std::string_view first_prefix,
                  std::string_view continuation) {
  out += first_prefix;
  size_t start = 0;
  while (true) {
    size_t end = text.find('\n', start);
    out += text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (end == std::string_view::npos) break;
    out += '\n';
    out += continuation;
    start = end + 1;
  }
}

}  // namespace

std::string Error::report() const {
  std::string out = "Error: " + message();
  auto rest = causes();
  if (!rest.empty()) {
    out += "\n\nCaused by:";
    bool numbered = rest.size() > 1;
    for (size_t i = 0; i < rest.size(); ++i) {
      out += '\n';
      if (numbered) {
        append_cause(out, rest[i], fmt::format("{:>5}: ", i), "       ");
      } else {
        append_cause(out, rest[i], "    ", "    ");
      }
    }
  }
  out += '\n';
  return out;
}

void internal_fault(std::string_view message) {
  std::fflush(stdout);
  std::string report = fmt::format("internal fault: {}\n", message);
  std::fwrite(report.data(), 1, report.size(), stderr);
  std::fflush(stderr);
  std::_Exit(101);
}

}  // namespace quarnel_common
