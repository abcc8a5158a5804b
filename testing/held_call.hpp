#pragma once

#include <filesystem>
#include <string>

#include "testing/program.hpp"

// A program under test held at the start of one of its own calls (testing/hold_at_call.c),
// so that a test can act at that exact moment: send a signal between two system calls.
namespace quarnel_testing {

struct HeldCall {
  std::string call;              // "open", "unlink", "rename" or "waitpid"
  std::filesystem::path path;    // when not empty, only calls on this path count (rename: its target)
  int occurrence = 1;            // which of the calls that count holds, from 1
  int failure = 0;               // when not 0, the call fails at once with this errno instead
};

class CallHold {
 public:
  // Sets in `options` what holds a program started with them at `held`.
  CallHold(const HeldCall& held, ProgramOptions& options);

  // Waits until the program is held (not for a call that is to fail); false when it was
  // not within 30 seconds.
  bool wait_until_held() const;
  // Lets the held call go on.
  void release() const;

 private:
  TempDir control_;
};

}  // namespace quarnel_testing
