#include "circuit-runner/runner/signal_forwarding.hpp"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <span>

namespace quarnel_circuit_runner::runner {

namespace {

// Shared with the handlers; one child runs at a time.
volatile std::sig_atomic_t child_group = 0;
volatile std::sig_atomic_t first_ending_signal = 0;

sigset_t set_of(std::span<const int> members) {
  sigset_t set;
  sigemptyset(&set);
  for (int member : members) sigaddset(&set, member);
  return set;
}

void pass_on_ending_signal(int signal) {
  const int saved_errno = errno;
  if (first_ending_signal == 0) first_ending_signal = signal;
  ::kill(-child_group, signal);
  ::kill(-child_group, SIGCONT);
  errno = saved_errno;
}

// Stops the child's group, then this process the default way; runs on from there once
// this process is continued, and continues the group.
void pass_on_stop(int) {
  const int saved_errno = errno;
  ::kill(-child_group, SIGTSTP);
  struct sigaction stop_by_default {};
  stop_by_default.sa_handler = SIG_DFL;
  struct sigaction passing_on {};
  ::sigaction(SIGTSTP, &stop_by_default, &passing_on);
  // Held back while this handler runs: pending until unblocked, then it stops us.
  ::raise(SIGTSTP);
  const sigset_t only_stop = set_of(std::array{SIGTSTP});
  ::sigprocmask(SIG_UNBLOCK, &only_stop, nullptr);
  ::sigprocmask(SIG_BLOCK, &only_stop, nullptr);
  ::sigaction(SIGTSTP, &passing_on, nullptr);
  ::kill(-child_group, SIGCONT);
  errno = saved_errno;
}

}  // namespace

SignalForwarding::SignalForwarding() {
  const sigset_t held = set_of(signals);
  ::sigprocmask(SIG_BLOCK, &held, &previous_mask_);
  for (std::size_t i = 0; i < signals.size(); ++i) ::sigaction(signals[i], nullptr, &previous_handling_[i]);
}

SignalForwarding::~SignalForwarding() {
  if (stop() == 0) ::sigprocmask(SIG_SETMASK, &previous_mask_, nullptr);
}

void SignalForwarding::forward_to(pid_t group) {
  child_group = group;
  for (std::size_t i = 0; i < signals.size(); ++i) {
    if (previous_handling_[i].sa_handler == SIG_IGN) continue;
    struct sigaction forwarding {};
    forwarding.sa_handler = signals[i] == SIGTSTP ? pass_on_stop : pass_on_ending_signal;
    // One handler at a time; a wait for the child that one interrupts goes on.
    forwarding.sa_mask = set_of(signals);
    forwarding.sa_flags = SA_RESTART;
    ::sigaction(signals[i], &forwarding, nullptr);
  }
  forwarding_ = true;
  ::sigprocmask(SIG_SETMASK, &previous_mask_, nullptr);
}

int SignalForwarding::stop() {
  if (!forwarding_) return first_ending_signal;
  const sigset_t held = set_of(signals);
  ::sigprocmask(SIG_BLOCK, &held, nullptr);
  for (std::size_t i = 0; i < signals.size(); ++i) {
    if (previous_handling_[i].sa_handler != SIG_IGN) ::sigaction(signals[i], &previous_handling_[i], nullptr);
  }
  forwarding_ = false;
  return first_ending_signal;
}

void end_if_interrupted() {
  const int signal = first_ending_signal;
  if (signal == 0) return;
  struct sigaction by_default {};
  by_default.sa_handler = SIG_DFL;
  ::sigaction(signal, &by_default, nullptr);
  ::raise(signal);
  const sigset_t only = set_of(std::array{signal});
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  // Not reached while the signal ends a process by default, as every ending one does.
  std::_Exit(128 + signal);
}

}  // namespace quarnel_circuit_runner::runner
