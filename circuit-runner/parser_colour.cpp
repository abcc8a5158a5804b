#include "circuit-runner/parser_colour.hpp"

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string_view>

namespace quarnel_circuit_runner {

namespace {

std::optional<std::string_view> variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string_view(value);
}

}  // namespace

bool parser_colour_wanted(int fd) {
  const auto no_color = variable("NO_COLOR");
  if (no_color && !no_color->empty()) return false;
  const auto force = variable("CLICOLOR_FORCE");
  if (force && *force != "0") return true;
  const auto clicolor = variable("CLICOLOR");
  if (clicolor && *clicolor == "0") return false;
  const auto term = variable("TERM");
  const bool term_has_colour = term && *term != "dumb";
  // A CLICOLOR still set here is not "0".
  return ::isatty(fd) == 1 && (term_has_colour || clicolor || variable("CI"));
}

}  // namespace quarnel_circuit_runner
