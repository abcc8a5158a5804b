#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "circuit-runner/cli.hpp"
#include "circuit-runner/dispatch.hpp"
#include "circuit-runner/parser_colour.hpp"
#include "circuit-runner/process_setup.hpp"
#include "circuit-runner/styled_text.hpp"
#include "common/ending_signals.hpp"
#include "common/error.hpp"
#include "common/log.hpp"

namespace {

// A failed write (a reader that went away) changes nothing about the outcome.
void print(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

int run_program(int argc, char** argv) {
  using namespace quarnel_circuit_runner;
  quarnel_common::log::install();
  const std::vector<std::string> args(argv, argv + argc);
  auto cli = parse_command_line(args);
  if (!cli) {
    const ParserExit& exit = cli.error();
    std::FILE* stream = exit.stream == ParserExit::Stream::out ? stdout : stderr;
    print(stream, render_styled_text(exit.text, parser_colour_wanted(::fileno(stream))));
    return exit.status;
  }
  auto outcome = run_operation(plan_run(*cli));
  // A run cut off by a signal reports neither success nor an error: it ends by the
  // signal, once the operation has finished or undone what it had in hand.
  quarnel_common::ending_signals::end_process_if_interrupted();
  if (!outcome) {
    print(stderr, outcome.error().report());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  quarnel_circuit_runner::reopen_closed_standard_streams();
  quarnel_circuit_runner::set_signal_dispositions();
  quarnel_common::ending_signals::take_over();
  try {
    return run_program(argc, argv);
  } catch (const std::exception& error) {
    quarnel_common::internal_fault(error.what());
  }
}
