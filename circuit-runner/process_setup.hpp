#pragma once

// Start-up state of the process that must hold before anything is printed.
namespace quarnel_circuit_runner {

// Opens each of standard input, output and error that was closed at start on
// /dev/null, so that no file opened later takes their places and receives a stray
// log line or error report.
void reopen_closed_standard_streams();

// A write to a closed pipe then fails with EPIPE instead of ending the process, so the
// outcome of a run never depends on who still reads its output.
void ignore_sigpipe();

}  // namespace quarnel_circuit_runner
