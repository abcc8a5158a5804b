#pragma once

#include <signal.h>
#include <sys/types.h>

#include <array>

namespace quarnel_circuit_runner::runner {

// A child runs in a process group of its own, so that a signal can reach every program
// it starts. The signals that end or stop a job then reach this process alone (a
// terminal signals its foreground group, `timeout` or a supervisor one pid); while the
// child runs they are passed on to the child's group: SIGHUP, SIGINT, SIGQUIT and
// SIGTERM (each followed by SIGCONT, so that a stopped program acts on it), and
// SIGTSTP, which stops the group and then this process, and continues the group once
// this process is continued. A signal this process was started ignoring (`nohup`, a
// background job of a script) stays ignored, by it and by the child.
//
// Construct it before starting the child: from then on the signals are held back, so
// none that arrives before `forward_to` is lost. Call `stop` once the child has ended
// and before it is reaped, while no other process can take its pid, the group's id.
//
// An ending signal passed on ends the run, but not at once: the step that started the
// child still has to remove what the child left half-written. From then on the ending
// signals stay held back, so that no second one cuts that short, and this process
// ends by the first one in `end_if_interrupted`.
class SignalForwarding {
 public:
  SignalForwarding();
  // Stops forwarding if that is still on and puts the signal mask back, unless an
  // ending signal was passed on; a signal that arrived meanwhile then has its usual
  // effect.
  ~SignalForwarding();
  SignalForwarding(const SignalForwarding&) = delete;
  SignalForwarding& operator=(const SignalForwarding&) = delete;

  void forward_to(pid_t group);
  // Holds the signals back again and puts their previous handling back; returns the
  // first ending signal passed on, 0 when there was none.
  int stop();

 private:
  static constexpr std::array<int, 5> signals{SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGTSTP};
  sigset_t previous_mask_;
  std::array<struct sigaction, signals.size()> previous_handling_;
  bool forwarding_ = false;
};

// Ends this process by the first ending signal passed on to a child, as that signal's
// default action does, so that whoever started it sees that signal as the cause
// (status 143 for SIGTERM in a shell); returns when there was none.
void end_if_interrupted();

}  // namespace quarnel_circuit_runner::runner
