#include "common/ending_signals.hpp"

#include <pthread.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>

#include <fmt/format.h>

namespace quarnel_common::ending_signals {

namespace {

constexpr std::array<int, 4> ending_signals{SIGHUP, SIGINT, SIGQUIT, SIGTERM};

// Shared with the handlers. One program runs at a time.
volatile std::sig_atomic_t first_signal = 0;
volatile std::sig_atomic_t program_group = 0;
volatile std::sig_atomic_t passed_on = 0;

// Set once the interrupted error has been handed to the code; the main flow alone
// reads and writes it.
bool interruption_handed_out = false;

sigset_t set_of(std::initializer_list<int> members) {
  sigset_t set;
  sigemptyset(&set);
  for (int member : members) sigaddset(&set, member);
  return set;
}

sigset_t job_signals() { return set_of({SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGTSTP}); }

void record(int signal) {
  const int saved_errno = errno;
  if (first_signal == 0) first_signal = signal;
  const pid_t group = program_group;
  if (group != 0) {
    ::kill(-group, signal);
    ::kill(-group, SIGCONT);
    passed_on = 1;
  }
  errno = saved_errno;
}

// Stops the program's group, then this process the default way; runs on from there
// once this process is continued, and continues the group.
void pass_on_stop(int) {
  const int saved_errno = errno;
  const pid_t group = program_group;
  ::kill(-group, SIGTSTP);
  struct sigaction stop_by_default {};
  stop_by_default.sa_handler = SIG_DFL;
  struct sigaction passing_on {};
  ::sigaction(SIGTSTP, &stop_by_default, &passing_on);
  // Held back while this handler runs: pending until unblocked, then it stops us.
  ::raise(SIGTSTP);
  const sigset_t only_stop = set_of({SIGTSTP});
  ::pthread_sigmask(SIG_UNBLOCK, &only_stop, nullptr);
  ::pthread_sigmask(SIG_BLOCK, &only_stop, nullptr);
  ::sigaction(SIGTSTP, &passing_on, nullptr);
  ::kill(-group, SIGCONT);
  errno = saved_errno;
}

std::string signal_name(int signal) {
  const char* abbreviation = ::sigabbrev_np(signal);
  return abbreviation != nullptr ? std::string("SIG") + abbreviation : std::to_string(signal);
}

Error interrupted(std::string message) {
  interruption_handed_out = true;
  return Error(std::move(message), std::string(interrupted_error_kind));
}

}  // namespace

void take_over() {
  for (int signal : ending_signals) {
    struct sigaction current {};
    ::sigaction(signal, nullptr, &current);
    if (current.sa_handler == SIG_IGN) continue;
    struct sigaction recording {};
    recording.sa_handler = record;
    // One handler at a time, so the first signal is the one recorded; a wait for a
    // program that one interrupts goes on.
    recording.sa_mask = job_signals();
    recording.sa_flags = SA_RESTART;
    ::sigaction(signal, &recording, nullptr);
  }
  const sigset_t ending = set_of({SIGHUP, SIGINT, SIGQUIT, SIGTERM});
  ::pthread_sigmask(SIG_UNBLOCK, &ending, nullptr);
}

int first_recorded() { return first_signal; }

Result<void> interruption_point() {
  const int signal = first_signal;
  if (signal == 0) return {};
  return std::unexpected(interrupted("interrupted by " + signal_name(signal)));
}

bool is_interruption(const Error& error) { return error.kind() == interrupted_error_kind; }

void end_process_if_interrupted() {
  const int signal = first_signal;
  if (signal == 0) return;
  struct sigaction by_default {};
  by_default.sa_handler = SIG_DFL;
  ::sigaction(signal, &by_default, nullptr);
  ::raise(signal);
  // Not reached while the signal ends a process by default, as every ending one does.
  std::_Exit(128 + signal);
}

Result<ProgramSignals> ProgramSignals::hold_for_start() {
  if (interruption_handed_out) internal_fault("a program was about to start after the run was interrupted");
  ProgramSignals signals;
  const sigset_t held = job_signals();
  sigset_t previous;
  ::pthread_sigmask(SIG_BLOCK, &held, &previous);
  if (first_signal != 0) {
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return std::unexpected(interrupted("interrupted by " + signal_name(first_signal)));
  }
  signals.previous_mask_ = previous;
  signals.holding_ = true;
  return signals;
}

ProgramSignals::ProgramSignals(ProgramSignals&& other) noexcept
    : holding_(std::exchange(other.holding_, false)),
      forwarding_(std::exchange(other.forwarding_, false)),
      previous_mask_(other.previous_mask_),
      previous_stop_handling_(other.previous_stop_handling_) {}

ProgramSignals::~ProgramSignals() {
  stop();
  if (holding_) ::pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
}

void ProgramSignals::forward_to(pid_t group) {
  passed_on = 0;
  program_group = group;
  ::sigaction(SIGTSTP, nullptr, &previous_stop_handling_);
  if (previous_stop_handling_.sa_handler != SIG_IGN) {
    struct sigaction passing_on {};
    passing_on.sa_handler = pass_on_stop;
    passing_on.sa_mask = job_signals();
    passing_on.sa_flags = SA_RESTART;
    ::sigaction(SIGTSTP, &passing_on, nullptr);
  }
  forwarding_ = true;
  holding_ = false;
  ::pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
}

bool ProgramSignals::stop() {
  if (!forwarding_) return false;
  // Only the stop is held back meanwhile: its handler would signal group 0, this
  // process's own. An ending signal goes on being recorded as it arrives.
  const sigset_t only_stop = set_of({SIGTSTP});
  sigset_t previous;
  ::pthread_sigmask(SIG_BLOCK, &only_stop, &previous);
  program_group = 0;
  ::sigaction(SIGTSTP, &previous_stop_handling_, nullptr);
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  forwarding_ = false;
  return passed_on != 0;
}

Error ProgramSignals::cut_off(std::string_view program) {
  return interrupted(fmt::format("{} was interrupted by {}", program, signal_name(first_signal)));
}

}  // namespace quarnel_common::ending_signals
