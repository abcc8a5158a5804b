#include "circuit-runner/package/version_file.hpp"

#include <algorithm>

#include "common/ending_signals.hpp"
#include "common/file_io.hpp"
#include "common/quoted_text.hpp"
#include "common/text_forms.hpp"
#include "common/utf8.hpp"

namespace quarnel_circuit_runner::package {

namespace {

bool is_token_character(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' || c == '_' ||
         c == '-';
}

}  // namespace

quarnel_common::Result<std::string> read_version_token(const std::filesystem::path& version_file) {
  const std::string read_failed = "failed to read circuit version file " + quarnel_common::display_path(version_file);
  quarnel_common::Result<std::string> read = quarnel_common::read_whole_file(version_file, version_file_size_limit);
  if (!read) {
    if (quarnel_common::ending_signals::is_interruption(read.error())) return std::unexpected(std::move(read.error()));
    return std::unexpected(std::move(read.error()).context(read_failed));
  }
  const std::string& content = *read;
  if (!quarnel_common::utf8::is_valid(content)) {
    return std::unexpected(quarnel_common::Error("stream did not contain valid UTF-8").context(read_failed));
  }
  const std::string_view token = quarnel_common::trim_unicode_whitespace(content);
  if (token.empty() || !std::ranges::all_of(token, is_token_character)) {
    return quarnel_common::fail(quarnel_common::display_path(version_file) +
                                " must contain a single version token of [0-9A-Za-z._-], got " +
                                quarnel_common::debug_text_prefix(token));
  }
  return std::string(token);
}

}  // namespace quarnel_circuit_runner::package
