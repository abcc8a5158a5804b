#pragma once

// Start-up state of the process that must hold before anything is printed.
namespace quarnel_circuit_runner {

// Opens each of standard input, output and error that was closed at start on
// /dev/null, so that no file opened later takes their places and receives a stray
// log line or error report.
void reopen_closed_standard_streams();

// Signal dispositions that the process may inherit and that the tool cannot work with:
// - SIGPIPE and SIGXFSZ are ignored, so that a write to a closed pipe or past the
//   file-size limit fails with an error the run reports (EPIPE, EFBIG) instead of
//   ending the process; the outcome of a run never depends on who still reads its
//   output. Programs started later get both back at their defaults.
// - SIGCHLD goes back to its default: started with it ignored (as some supervisors and
//   shells start jobs), the kernel would reap every child itself, and no program's
//   exit status could ever be read.
void set_signal_dispositions();

}  // namespace quarnel_circuit_runner
