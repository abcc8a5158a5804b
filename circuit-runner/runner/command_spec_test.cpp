#include "circuit-runner/runner/command_spec.hpp"

#include <cstdlib>
#include <optional>

#include <gtest/gtest.h>

#include "testing/program.hpp"
#include "testing/search_path.hpp"

namespace quarnel_circuit_runner::runner {
namespace {

namespace fs = std::filesystem;
using quarnel_common::Result;
using quarnel_testing::TempDir;
using quarnel_testing::write_script;

// Sets (or removes, with nullopt) one environment variable until the end of the scope.
class ScopedVariable {
 public:
  ScopedVariable(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
    if (const char* previous = std::getenv(name_.c_str())) previous_ = previous;
    apply(value);
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;
  ~ScopedVariable() { apply(previous_); }

 private:
  void apply(const std::optional<std::string>& value) {
    if (value) ::setenv(name_.c_str(), value->c_str(), 1);
    else ::unsetenv(name_.c_str());
  }
  std::string name_;
  std::optional<std::string> previous_;
};

// PATH with `directory` searched first.
ScopedVariable path_with_first(const fs::path& directory) {
  return ScopedVariable("PATH", quarnel_testing::search_path_with_first(directory));
}

struct Logged {
  Result<void> result;
  // Each event as its level and fields: "INFO prepared command ...".
  std::vector<std::string> events;
};

Logged run_logged(const CommandSpec& spec, bool execute = true) {
  testing::internal::CaptureStdout();
  Result<void> result = spec.run(execute);
  return {std::move(result), quarnel_testing::level_and_fields(testing::internal::GetCapturedStdout())};
}

std::string prepared(const fs::path& program, const std::string& args, const fs::path& work_dir) {
  return "INFO prepared command program=\"" + program.native() + "\" args=" + args +
         " work_dir=" + work_dir.native() + " execute=true";
}

TEST(CommandSpecRun, EachArgumentArrivesAsOneUnexpanded) {
  TempDir temp;
  const fs::path program = temp / "show-args";
  write_script(program, "pwd\nprintf '<%s>\\n' \"$@\"\n");
  fs::create_directory(temp / "work");
  const auto logged = run_logged(CommandSpec(program, temp / "work")
                                     .arg("two words")
                                     .arg("it's \"quoted\"")
                                     .arg("*")
                                     .arg("$HOME")
                                     .arg("")
                                     .arg_path(temp / "a path"));
  ASSERT_TRUE(logged.result) << logged.result.error().report();
  const std::string work = (temp / "work").native();
  EXPECT_EQ(logged.events,
            (std::vector<std::string>{
                prepared(program,
                         "[\"two words\", \"it\\'s \\\"quoted\\\"\", \"*\", \"$HOME\", \"\", \"" +
                             (temp / "a path").native() + "\"]",
                         temp / "work"),
                "INFO stdout=" + work + "\n<two words>\n<it's \"quoted\">\n<*>\n<$HOME>\n<>\n<" +
                    (temp / "a path").native() + ">\n",
            }));
}

TEST(CommandSpecRun, CapturedOutputIsLoggedAfterTheEndStdoutFirst) {
  struct Case {
    std::string script;
    std::vector<std::string> after_prepared;
  };
  const Case cases[] = {
      {"true\n", {}},
      {"echo problem >&2\n", {"WARN stderr=problem\n"}},
      {"printf e >&2; printf o\n", {"INFO stdout=o", "WARN stderr=e"}},
      {"printf ' padded \\n\\n'\n", {"INFO stdout= padded \n\n"}},
  };
  for (const Case& test : cases) {
    TempDir temp;
    const fs::path program = temp / "tool";
    write_script(program, test.script);
    const auto logged = run_logged(CommandSpec(program, temp.path()));
    ASSERT_TRUE(logged.result) << test.script << logged.result.error().report();
    std::vector<std::string> expected{prepared(program, "[]", temp.path())};
    expected.insert(expected.end(), test.after_prepared.begin(), test.after_prepared.end());
    EXPECT_EQ(logged.events, expected) << test.script;
  }
}

TEST(CommandSpecRun, FailureCarriesBothOutputsWhole) {
  struct Case {
    std::string script;
    std::string after_program;
  };
  const Case cases[] = {
      {"echo a; echo b >&2; exit 1\n", "\nstdout: a\n\nstderr: b\n"},
      {"exit 3\n", "\nstdout: \nstderr: "},
      {"printf 'x\\377'; printf '\\300y' >&2; exit 1\n", "\nstdout: x\uFFFD\nstderr: \uFFFDy"},
      {"printf out; kill -KILL $$\n", "\nstdout: out\nstderr: "},
  };
  for (const Case& test : cases) {
    TempDir temp;
    const fs::path program = temp / "tool";
    write_script(program, test.script);
    const auto logged = run_logged(CommandSpec(program, temp.path()));
    ASSERT_FALSE(logged.result) << test.script;
    EXPECT_EQ(logged.result.error().message(), "command failed: \"" + program.native() + "\"" + test.after_program);
    EXPECT_TRUE(logged.result.error().causes().empty());
    EXPECT_EQ(logged.events, std::vector<std::string>{prepared(program, "[]", temp.path())}) << test.script;
  }
}

TEST(CommandSpecRun, StartFailureIsTheChildsOperatingSystemError) {
  TempDir temp;
  write_script(temp / "tool", "true\n");
  quarnel_testing::write_file(temp / "not-executable", "#!/bin/sh\n");
  struct Case {
    std::string program;
    fs::path work_dir;
    std::string cause;
  };
  const Case cases[] = {
      {"quarnel-no-such-program", temp.path(), "No such file or directory (os error 2)"},
      {(temp / "tool").native(), temp / "missing", "No such file or directory (os error 2)"},
      {(temp / "not-executable").native(), temp.path(), "Permission denied (os error 13)"},
  };
  for (const Case& test : cases) {
    const auto logged = run_logged(CommandSpec(test.program, test.work_dir));
    ASSERT_FALSE(logged.result) << test.program;
    EXPECT_EQ(logged.result.error().chain(),
              (std::vector<std::string>{"failed to execute command: \"" + test.program + "\"", test.cause}));
    EXPECT_EQ(logged.events.size(), 1u) << "only the prepared command";
  }
}

TEST(CommandSpecRun, BytesOutsideUtf8) {
  TempDir temp;
  const fs::path program = temp / "tool";
  write_script(program, "printf 'a\\377b'; printf '\\355\\240\\200' >&2\n");
  const auto logged = run_logged(CommandSpec(program, temp.path()).arg("\xfe").arg("caf\xc3\xa9"));
  ASSERT_TRUE(logged.result) << logged.result.error().report();
  EXPECT_EQ(logged.events, (std::vector<std::string>{prepared(program, "[\"\\xFE\", \"caf\u00e9\"]", temp.path()),
                                                     "INFO stdout=a\uFFFDb", "WARN stderr=\uFFFD\uFFFD\uFFFD"}));

  const auto missing = run_logged(CommandSpec("bad\xffname", temp.path()));
  ASSERT_FALSE(missing.result);
  EXPECT_EQ(missing.result.error().message(), "failed to execute command: \"bad\\xFFname\"");
  EXPECT_EQ(missing.events, std::vector<std::string>{prepared("bad\\xFFname", "[]", temp.path())});
}

TEST(CommandSpecRun, DryRunOnlyAnnounces) {
  const auto logged = run_logged(CommandSpec("make", "/w/c"), false);
  ASSERT_TRUE(logged.result);
  EXPECT_EQ(logged.events,
            std::vector<std::string>{"INFO prepared command program=\"make\" args=[] work_dir=/w/c execute=false"});

  TempDir temp;
  const fs::path program = temp / "tool";
  write_script(program, "touch ran\n");
  const auto not_started = run_logged(CommandSpec(program, temp.path()).arg("x"), false);
  ASSERT_TRUE(not_started.result);
  EXPECT_EQ(not_started.events.size(), 1u);
  EXPECT_FALSE(fs::exists(temp / "ran"));
  EXPECT_TRUE(run_logged(CommandSpec("quarnel-no-such-program", temp / "missing"), false).result);
}

TEST(CommandSpecRun, NodeHeapForSnarkjsOnly) {
  TempDir temp;
  const fs::path bin = temp / "bin";
  const std::string show = "printf '[%s]' \"${NODE_OPTIONS-unset}\"\n";
  write_script(bin / "snarkjs", show);
  write_script(bin / "node", show);
  const ScopedVariable path = path_with_first(bin);

  struct Case {
    std::string program;
    std::optional<std::string> heap_mb;
    std::optional<std::string> inherited;
    std::string node_options;
  };
  const Case cases[] = {
      {"snarkjs", std::nullopt, std::nullopt, "--max-old-space-size=16384"},
      {"snarkjs", "8192", std::nullopt, "--max-old-space-size=8192"},
      {"snarkjs", "1", std::nullopt, "--max-old-space-size=1"},
      {"snarkjs", "008192", std::nullopt, "--max-old-space-size=8192"},
      {"snarkjs", "4294967295", std::nullopt, "--max-old-space-size=4294967295"},
      {"snarkjs", "4096", "--inspect --max-old-space-size=1", "--max-old-space-size=4096"},
      {"node", "8192", "--inspect", "--inspect"},
      {"node", "8192", std::nullopt, "unset"},
      {(bin / "snarkjs").native(), "8192", "--inspect", "--inspect"},
      {(bin / "snarkjs").native(), "8192", std::nullopt, "unset"},
  };
  for (const Case& test : cases) {
    const ScopedVariable heap("QUARNEL_NODE_HEAP_MB", test.heap_mb);
    const ScopedVariable inherited("NODE_OPTIONS", test.inherited);
    const auto logged = run_logged(CommandSpec(test.program, temp.path()));
    ASSERT_TRUE(logged.result) << logged.result.error().report();
    ASSERT_EQ(logged.events.size(), 2u);
    EXPECT_EQ(logged.events[1], "INFO stdout=[" + test.node_options + "]")
        << test.program << " heap " << test.heap_mb.value_or("(unset)");
    const char* own = std::getenv("NODE_OPTIONS");
    EXPECT_EQ(own ? std::optional<std::string>(own) : std::nullopt, test.inherited) << "this process keeps its own";
  }
}

// Node takes the leading digits of its limit and ignores the rest, or falls back on
// its own default: snarkjs never starts on such a value.
TEST(CommandSpecRun, NodeHeapThatIsNotAPositiveWholeNumberStopsSnarkjsFromStarting) {
  TempDir temp;
  const fs::path bin = temp / "bin";
  write_script(bin / "snarkjs", "touch \"$0.ran\"\n");
  const ScopedVariable path = path_with_first(bin);
  const std::string not_whole = "QUARNEL_NODE_HEAP_MB must be a positive whole number of megabytes, got ";
  struct Case {
    std::string heap_mb;
    std::string error;
  };
  const Case cases[] = {
      {"", not_whole + "\"\""},
      {"0", not_whole + "\"0\""},
      {"000", not_whole + "\"000\""},
      {"8 192", not_whole + "\"8 192\""},
      {" 8192", not_whole + "\" 8192\""},
      {"8192\n", not_whole + "\"8192\\n\""},
      {"+8192", not_whole + "\"+8192\""},
      {"-1", not_whole + "\"-1\""},
      {"1.5", not_whole + "\"1.5\""},
      {"8g", not_whole + "\"8g\""},
      {"lots", not_whole + "\"lots\""},
      {"\xd9\xa5", not_whole + "\"\xd9\xa5\""},  // ARABIC-INDIC DIGIT FIVE
      {"\xff", "QUARNEL_NODE_HEAP_MB must be valid UTF-8, got \"\\xFF\""},
      {"4294967296", "QUARNEL_NODE_HEAP_MB must be at most 4294967295 megabytes, got \"4294967296\""},
  };
  for (const Case& test : cases) {
    const ScopedVariable heap("QUARNEL_NODE_HEAP_MB", test.heap_mb);
    const auto logged = run_logged(CommandSpec("snarkjs", temp.path()));
    ASSERT_FALSE(logged.result) << "heap \"" << test.heap_mb << "\"";
    EXPECT_EQ(logged.result.error().chain(), std::vector<std::string>{test.error});
    EXPECT_EQ(logged.events.size(), 1u) << "only the prepared command";
    EXPECT_FALSE(fs::exists(bin / "snarkjs.ran")) << test.heap_mb;
  }
}

TEST(EnsureBinary, FindsARealProgram) {
  testing::internal::CaptureStdout();
  const auto located = ensure_binary("sh");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "nothing is logged";
  ASSERT_TRUE(located) << located.error().report();
  EXPECT_EQ(fs::path(*located).filename(), "sh");
  EXPECT_TRUE(fs::exists(*located));

  const auto missing = ensure_binary("quarnel-no-such-program");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().chain(),
            std::vector<std::string>{"command `quarnel-no-such-program` not found; ensure it is in PATH"});
}

TEST(EnsureBinary, TrimsWhatWhichPrintsAndTrustsItsStatus) {
  struct Case {
    std::string which_body;
    Result<std::string> expected;
  };
  const Case cases[] = {
      {"printf '\\302\\240\\t%s:%s \\343\\200\\200\\n' \"$#\" \"$1\"\n", std::string("1:tool")},
      {"exit 0\n", std::string()},
      {"echo /x/tool; exit 1\n", quarnel_common::fail("command `tool` not found; ensure it is in PATH")},
  };
  for (const Case& test : cases) {
    TempDir bin;
    write_script(bin / "which", test.which_body);
    const ScopedVariable path = path_with_first(bin.path());
    const auto located = ensure_binary("tool");
    ASSERT_EQ(located.has_value(), test.expected.has_value()) << test.which_body;
    if (located) EXPECT_EQ(*located, *test.expected);
    else EXPECT_EQ(located.error().chain(), test.expected.error().chain());
  }
}

TEST(EnsureBinary, WhichThatCannotStart) {
  TempDir empty;
  const ScopedVariable path("PATH", empty.path().native());
  const auto located = ensure_binary("tool");
  ASSERT_FALSE(located);
  EXPECT_EQ(located.error().chain(),
            (std::vector<std::string>{"unable to locate command: tool", "No such file or directory (os error 2)"}));
}

}  // namespace
}  // namespace quarnel_circuit_runner::runner
