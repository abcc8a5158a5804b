// The owner of the ending signals changes how the whole process handles them, so each
// case runs in a child process of its own (a death test) and reports by its exit.
#include "common/ending_signals.hpp"

#include <signal.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace quarnel_common::ending_signals {
namespace {

// Exits 0 when every check holds, else with the number of the first that failed.
template <class Checks>
void exit_with(Checks checks) {
  std::exit(checks());
}

TEST(EndingSignals, TheFirstSignalIsRecordedAndNothingEndsTheProcess) {
  EXPECT_EXIT(exit_with([] {
                take_over();
                if (first_recorded() != 0 || !interruption_point()) return 1;
                ::raise(SIGTERM);
                ::raise(SIGINT);
                ::raise(SIGHUP);
                if (first_recorded() != SIGTERM) return 2;
                const Result<void> point = interruption_point();
                if (point || !is_interruption(point.error())) return 3;
                return 0;
              }),
              ::testing::ExitedWithCode(0), "");
}

TEST(EndingSignals, ASignalIgnoredAtStartStaysIgnored) {
  EXPECT_EXIT(exit_with([] {
                ::signal(SIGHUP, SIG_IGN);
                take_over();
                ::raise(SIGHUP);
                if (first_recorded() != 0) return 1;
                struct sigaction handling {};
                ::sigaction(SIGHUP, nullptr, &handling);
                return handling.sa_handler == SIG_IGN ? 0 : 2;
              }),
              ::testing::ExitedWithCode(0), "");
}

TEST(EndingSignals, TheProcessEndsByTheFirstSignal) {
  EXPECT_EXIT(
      {
        take_over();
        end_process_if_interrupted();
        ::raise(SIGINT);
        ::raise(SIGTERM);
        end_process_if_interrupted();
        std::exit(0);
      },
      ::testing::KilledBySignal(SIGINT), "");
}

// A signal that lands before a program starts keeps it from starting: the start fails
// with the interrupted error.
TEST(EndingSignals, NoProgramStartsOnceASignalIsRecorded) {
  EXPECT_EXIT(exit_with([] {
                take_over();
                if (!ProgramSignals::hold_for_start()) return 1;
                ::raise(SIGTERM);
                const Result<ProgramSignals> start = ProgramSignals::hold_for_start();
                if (start || !is_interruption(start.error())) return 2;
                return 0;
              }),
              ::testing::ExitedWithCode(0), "");
}

// Code that went on past the interrupted error and tried to start a program is at fault.
TEST(EndingSignals, StartingAProgramAfterTheInterruptionWasReportedIsAnInternalFault) {
  EXPECT_EXIT(
      {
        take_over();
        ::raise(SIGTERM);
        (void)interruption_point();
        (void)ProgramSignals::hold_for_start();
        std::exit(0);
      },
      ::testing::ExitedWithCode(101), "a program was about to start after the run was interrupted");
}

}  // namespace
}  // namespace quarnel_common::ending_signals
