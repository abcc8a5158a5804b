#include "testing/held_call.hpp"

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace quarnel_testing {

CallHold::CallHold(const HeldCall& held, ProgramOptions& options) {
  options.env["LD_PRELOAD"] = QUARNEL_HOLD_LIBRARY;
  options.env["QUARNEL_HOLD_CALL"] = held.call;
  options.env["QUARNEL_HOLD_PATH"] = held.path.string();
  options.env["QUARNEL_HOLD_COUNT"] = std::to_string(held.occurrence);
  options.env["QUARNEL_HOLD_DIR"] = control_.path().string();
  if (held.failure != 0) options.env["QUARNEL_HOLD_ERRNO"] = std::to_string(held.failure);
  // The sanitizers' runtime wants to be loaded first; the preloaded library comes
  // before it, and takes nothing over that the runtime needs.
  const char* sanitizer_options = std::getenv("ASAN_OPTIONS");
  options.env["ASAN_OPTIONS"] =
      std::string(sanitizer_options != nullptr ? sanitizer_options : "") + ":verify_asan_link_order=0";
}

bool CallHold::wait_until_held() const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!std::filesystem::exists(control_ / "held")) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void CallHold::release() const { write_file(control_ / "release", ""); }

}  // namespace quarnel_testing
