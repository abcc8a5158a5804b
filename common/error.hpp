#pragma once

#include <expected>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace quarnel_common {

// One error value for the whole program: the outermost message first, then its
// causes from the nearest to the deepest. `kind` stays empty for ordinary errors;
// a subsystem whose callers must recognise its errors sets a tag of its own.
class Error {
 public:
  explicit Error(std::string message, std::string kind = {});

  // An operating-system error as it reads in a cause: "<description> (os error N)".
  static Error from_errno(int error_number);
  // A fixed message with the operating system's error as its only cause.
  static Error with_os_cause(std::string message, int error_number);

  // Puts a new message on top; the previous messages become causes.
  [[nodiscard]] Error context(std::string message) &&;
  [[nodiscard]] Error context(std::string message) const&;

  const std::string& message() const { return chain_.front(); }
  std::span<const std::string> causes() const { return std::span(chain_).subspan(1); }
  const std::vector<std::string>& chain() const { return chain_; }
  const std::string& kind() const { return kind_; }

  // The report written to standard error when a run fails, final line break included.
  std::string report() const;

 private:
  std::vector<std::string> chain_;
  std::string kind_;
};

template <class T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string message) {
  return std::unexpected(Error(std::move(message)));
}

inline std::unexpected<Error> fail_os(std::string message, int error_number) {
  return std::unexpected(Error::with_os_cause(std::move(message), error_number));
}

// The operating system's error alone, for a caller to put its own message on top.
inline std::unexpected<Error> fail_errno(int error_number) {
  return std::unexpected(Error::from_errno(error_number));
}

// Adds a context message to a failed result and passes a successful one through.
template <class T>
Result<T> with_context(Result<T> result, std::string message) {
  if (!result) return std::unexpected(std::move(result.error()).context(std::move(message)));
  return result;
}

// Evaluates `expression`, a Result, inside a function that returns a Result: its
// error, moved, is returned from that function at once; otherwise the whole
// expression yields its value, so that a function reads as the steps it takes:
//   const std::string text = QUARNEL_TRY(read_whole_file(path, size_limit));
// A statement expression, which g++ and clang accept (__extension__ tells
// -Wpedantic so). Not to be nested inside another QUARNEL_TRY.
#define QUARNEL_TRY(...)                                                                    \
  __extension__({                                                                           \
    auto quarnel_try_result = (__VA_ARGS__);                                                \
    if (!quarnel_try_result) return std::unexpected(std::move(quarnel_try_result).error()); \
    *std::move(quarnel_try_result);                                                         \
  })

// Ends the process as an internal fault (a broken invariant): message on standard
// error, exit status 101.
[[noreturn]] void internal_fault(std::string_view message);

}  // namespace quarnel_common
