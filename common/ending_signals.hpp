#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string_view>

#include "common/error.hpp"

// The one owner of the signals that end a job (SIGHUP, SIGINT, SIGQUIT, SIGTERM) for
// the whole run, and of SIGTSTP while a program runs.
//
// None of the ending signals ends the process where it lands. From `take_over` at start
// on, a handler records the first that arrives and, while a program runs, passes each
// on to the program's process group, followed by SIGCONT so that a stopped program acts
// on it. A signal the process was started ignoring (`nohup`, a background job of a
// script) stays ignored, by it and by the programs it starts. While a program runs,
// SIGTSTP stops its group and then this process, and continues the group once this
// process is continued.
//
// The rule for all the code: once an ending signal is recorded, whatever the tool has
// in hand is finished or undone (a step's check and removal of its outputs, a file's
// temporary write and its rename, the release's renames), and then nothing new begins.
// Every program start and every write or removal of a file the tool begins passes
// `interruption_point`, which from then on fails with an error of the kind
// `interrupted_error_kind`. That error travels up unchanged, and `main` ends the process
// by the first signal recorded (`end_process_if_interrupted`), so that whoever started
// it sees that signal as the cause (status 143 for SIGTERM in a shell), with no error
// report. Long work of the tool's own (hashing a large file) passes it between chunks.
// A program start after that error was handed out is an internal fault: some caller
// went on past it.
//
// Nothing else in the code blocks, unblocks or handles these signals.
namespace quarnel_common::ending_signals {

inline constexpr std::string_view interrupted_error_kind = "interrupted";

// Installs the recording handler and lets the ending signals in; called once, first
// thing in `main`.
void take_over();

// The first ending signal recorded, 0 while there is none.
int first_recorded();

// Fails with the interrupted error once an ending signal is recorded.
Result<void> interruption_point();

bool is_interruption(const Error& error);

// Ends the process by the first ending signal recorded, as that signal's default
// action does; returns when there is none.
void end_process_if_interrupted();

// The signals of the job while one program runs, from just before it starts to just
// before it is reaped.
class ProgramSignals {
 public:
  // Before a program starts: holds the job's signals back until `forward_to`, so that
  // none that arrives meanwhile is lost. Fails with the interrupted error, holding
  // nothing back, when an ending signal is recorded already.
  static Result<ProgramSignals> hold_for_start();

  ProgramSignals(ProgramSignals&& other) noexcept;
  ProgramSignals& operator=(ProgramSignals&&) = delete;
  ProgramSignals(const ProgramSignals&) = delete;
  ProgramSignals& operator=(const ProgramSignals&) = delete;
  // Stops passing signals on, if that is still on, and lets held ones in.
  ~ProgramSignals();

  // Once the program runs as the leader of its own process group `group`: from now on
  // the job's signals are passed on to that group, the ones held back first.
  void forward_to(pid_t group);

  // Once the program has ended, and before it is reaped, while no other process can
  // take its pid, the group's id: stops passing signals on. Returns whether an ending
  // signal was passed on to the program, which makes its run one cut off.
  bool stop();

  // The error of a program run that an ending signal cut off.
  static Error cut_off(std::string_view program);

 private:
  ProgramSignals() = default;
  bool holding_ = false;
  bool forwarding_ = false;
  sigset_t previous_mask_{};
  struct sigaction previous_stop_handling_ {};
};

}  // namespace quarnel_common::ending_signals
