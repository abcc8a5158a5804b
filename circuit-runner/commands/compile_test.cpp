// Whole-program tests of `compile`: the real circom2 (through toolchain/bin/circom)
// and make on the tests' tiny circuit, stand-ins where a test watches how the
// programs are called, and an empty PATH for the dry run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "testing/pipeline.hpp"
#include "testing/program.hpp"
#include "testing/search_path.hpp"

namespace {

namespace fs = std::filesystem;
using quarnel_testing::event_fields;
using quarnel_testing::TempDir;
using quarnel_testing::TinyProject;
using quarnel_testing::with_temporary_names_generic;

// Where a compile into `output` builds the circuit before it publishes it, generic.
std::string staging_of(const std::string& output) {
  return (fs::path(output) / ".main_c.<pid>.<n>.tmp").string();
}

// The run's events, each temporary name in them in its generic form.
std::vector<std::string> generic_events(const std::string& out) {
  std::vector<std::string> events = event_fields(out);
  for (std::string& event : events) event = with_temporary_names_generic(event);
  return events;
}

std::string circom_event(const fs::path& templates, const std::string& output, const fs::path& work_dir,
                         bool execute) {
  return "prepared command program=\"circom\" args=[\"" + (templates / "main.circom").string() +
         "\", \"--r1cs\", \"--wasm\", \"--sym\", \"--c\", \"--no_asm\", \"--O2\", \"-o\", \"" + output +
         "\"] work_dir=" + work_dir.string() + " execute=" + (execute ? "true" : "false");
}

std::string make_event(const fs::path& output, bool execute) {
  return "prepared command program=\"make\" args=[] work_dir=" + (fs::path(staging_of(output)) / "main_c_cpp").string() +
         " execute=" + (execute ? "true" : "false");
}

bool any_line_contains(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(), [&](const auto& line) { return line.find(text) != std::string::npos; });
}

struct DryRunCase {
  std::string name;
  std::vector<std::string> args;
  std::string output;         // as given, and as the result shows it
  std::string circom_output;  // where circom is told to write: made absolute, as circom runs elsewhere
  std::string templates;
};

TEST(Compile, DryRunAnnouncesBothCommandsWithoutCircomAndCreatesNothing) {
  TinyProject project;
  const std::string root = project.root().string();
  const std::vector<DryRunCase> cases{
      {"default output",
       {"--dry-run", "compile"},
       root + "/artifacts/circuits/main",
       root + "/artifacts/circuits/main",
       "circom/templates"},
      {"relative output", {"--dry-run", "compile", "--output", "out/c"}, "out/c", root + "/out/c", "circom/templates"},
      {"templates given with a trailing slash",
       {"--templates", "circom/templates/", "--dry-run", "compile"},
       root + "/artifacts/circuits/main",
       root + "/artifacts/circuits/main",
       "circom/templates/"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    TempDir empty;  // neither circom nor which can be found
    auto run = project.run(test.args, {.env = {{"PATH", empty.path().string()}}});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> expected{
        "dry run - output directory was not created compile_dry_run=" + test.output,
        circom_event(project.root() / test.templates, staging_of(test.circom_output), project.root() / "circom",
                     false),
        make_event(test.output, false),
        "compile_output=" + test.output,
    };
    EXPECT_EQ(generic_events(run.out), expected);
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(project.root()), fs::directory_iterator()),
              std::vector<fs::path>{project.root() / "circom"});
  }
}

TEST(Compile, CompilesTheTinyCircuitWithCircomAndMake) {
  TinyProject project;
  auto run = project.run({"compile"});
  ASSERT_EQ(run.exit_status, 0) << run.out << run.err;
  EXPECT_EQ(run.err, "");

  const fs::path output = project.compiled_circuit();
  // The files compile holds circom to: each one there and not empty.
  for (const char* file : {"main_c.r1cs", "main_c_js/main_c.wasm", "main_c_js/generate_witness.js",
                           "main_c_cpp/Makefile", "main_c_cpp/main_c.cpp", "main_c_cpp/main_c.dat"}) {
    EXPECT_TRUE(fs::is_regular_file(output / file)) << file;
    EXPECT_GT(fs::file_size(output / file), 0u) << file;
  }
  EXPECT_EQ(::access((output / "main_c_cpp" / "main_c").c_str(), X_OK), 0);

  const auto events = generic_events(run.out);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front(),
            circom_event(project.templates(), staging_of(output.string()), project.root() / "circom", true));
  EXPECT_TRUE(any_line_contains(events, make_event(output, true)));
  EXPECT_EQ(events.back(), "compile_output=" + output.string());
  EXPECT_EQ(quarnel_testing::entries_of(output), (std::vector<std::string>{"main_c.r1cs", "main_c.sym", "main_c_cpp",
                                                                          "main_c_js"}));
}

TEST(Compile, CompilesAgainOverAnEarlierCompile) {
  TinyProject project;
  project.install_compiled_circuit();
  const fs::path generator = project.compiled_circuit() / "main_c_cpp" / "main_c";
  const auto earlier = fs::last_write_time(generator);

  auto run = project.run({"compile"});
  ASSERT_EQ(run.exit_status, 0) << run.out << run.err;
  EXPECT_EQ(event_fields(run.out).back(), "compile_output=" + project.compiled_circuit().string());
  EXPECT_GT(fs::last_write_time(generator), earlier);
}

// circom writes the files compile expects of it, with a Makefile whose only target
// records where make ran and builds the generator.
const char* recording_circom = R"(pwd > "$RECORD/circom-dir"
printf '%s\n' "$@" > "$RECORD/circom-args"
for last; do :; done
mkdir -p "$last/main_c_js" "$last/main_c_cpp"
for f in main_c.r1cs main_c_js/main_c.wasm main_c_js/generate_witness.js main_c_cpp/main_c.cpp main_c_cpp/main_c.dat; do
  echo compiled > "$last/$f"
done
printf 'main_c:\n\tpwd > "$(RECORD)/make-dir"\n\techo built > main_c\n' > "$last/main_c_cpp/Makefile"
)";

TEST(Compile, RunsCircomBesideTheTemplatesAndMakeInTheNativeSources) {
  TinyProject project;
  TempDir record;
  quarnel_testing::write_script(record / "bin" / "circom", recording_circom);
  const fs::path templates = project.root() / "my circuit" / "templates";
  fs::create_directories(templates);
  fs::copy_file(project.templates() / "main.circom", templates / "main.circom");

  auto run = project.run(
      {"--templates", "my circuit/templates", "compile", "--output", "out dir"},
      {.env = {{"PATH", (record / "bin").string() + ":" + quarnel_testing::toolchain_path()},
               {"RECORD", record.path().string()}}});
  ASSERT_EQ(run.exit_status, 0) << run.out << run.err;

  const std::string staging = staging_of((project.root() / "out dir").string());
  EXPECT_EQ(quarnel_testing::read_file(record / "circom-dir"), (project.root() / "my circuit").string() + "\n");
  EXPECT_EQ(with_temporary_names_generic(quarnel_testing::read_file(record / "circom-args")),
            (templates / "main.circom").string() + "\n--r1cs\n--wasm\n--sym\n--c\n--no_asm\n--O2\n-o\n" + staging +
                "\n");
  EXPECT_EQ(with_temporary_names_generic(quarnel_testing::read_file(record / "make-dir")),
            staging + "/main_c_cpp\n");
  EXPECT_EQ(quarnel_testing::read_file(project.root() / "out dir" / "main_c_cpp" / "main_c"), "built\n");
  EXPECT_EQ(event_fields(run.out).back(), "compile_output=out dir");
}

TEST(Compile, OutputThatCannotBeADirectoryStartsNothing) {
  struct Case {
    std::string name;
    std::string output;
    std::string cause;
  };
  const std::vector<Case> cases{
      {"a regular file", "taken", "File exists (os error 17)"},
      {"below a regular file", "taken/main", "Not a directory (os error 20)"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    TinyProject project;
    quarnel_testing::write_file(project.root() / "taken", "not a directory");
    auto run = project.run({"compile", "--output", test.output});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Error: failed to create output directory: " + test.output + "\n\nCaused by:\n    " +
                           test.cause + "\n");
  }
}

// An earlier compile stays whole, and a new output directory is not made.
TEST(Compile, MissingPrerequisiteIsReportedBeforeAnythingIsRemovedOrCreated) {
  struct Case {
    std::string name;
    std::vector<std::string> on_path;  // nothing else is; circom is a stand-in
    bool has_main_circom;
    std::string error;  // empty: main.circom missing, named by its path
  };
  const std::vector<Case> cases{
      {"circom", {"which"}, true, "command `circom` not found; ensure it is in PATH"},
      {"make", {"which", "circom"}, true, "command `make` not found; ensure it is in PATH"},
      {"g++", {"which", "circom", "make"}, true, "command `g++` not found; ensure it is in PATH"},
      {"main.circom", {"which", "circom", "make", "g++"}, false, ""},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    TinyProject project;
    TempDir bin;
    for (const std::string& program : test.on_path) {
      if (program == "circom") {
        quarnel_testing::write_script(bin / program, "exit 0\n");
      } else {
        fs::create_symlink(quarnel_testing::find_on_path(program), bin / program);
      }
    }
    if (!test.has_main_circom) fs::remove(project.templates() / "main.circom");
    const fs::path earlier[] = {project.compiled_circuit() / "main_c.r1cs",
                                project.compiled_circuit() / "main_c_cpp" / "main_c"};
    for (const fs::path& file : earlier) quarnel_testing::write_file(file, "earlier");
    const std::string error =
        test.error.empty() ? "missing required file: " + (project.templates() / "main.circom").string() : test.error;

    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"compile"}, std::vector<std::string>{"compile", "--output", "fresh"},
          std::vector<std::string>{"--artifacts", "fresh-artifacts", "compile"}}) {
      auto run = project.run(args, {.env = {{"PATH", bin.path().string()}}});
      EXPECT_EQ(run.exit_status, 1);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, "Error: " + error + "\n");
    }
    for (const fs::path& file : earlier) EXPECT_EQ(quarnel_testing::read_file(file), "earlier") << file;
    EXPECT_FALSE(fs::exists(project.root() / "fresh"));
    EXPECT_FALSE(fs::exists(project.root() / "fresh-artifacts"));
  }
}

// A compile is published whole or not at all: one that fails leaves the earlier
// compiled circuit as it was, which the keys of its ceremony go with, and nothing of
// its own.
TEST(Compile, FailingCompileLeavesTheEarlierCompiledCircuitAsItWas) {
  struct Case {
    std::string name;
    std::string circom;  // a stand-in script, or empty for the real circom on a broken main.circom
    std::string make;    // a stand-in script, or empty for the real make
    std::string error_start;
  };
  const std::string writes_everything = R"(for out; do :; done
mkdir -p "$out/main_c_js" "$out/main_c_cpp"
for f in main_c.r1cs main_c_js/main_c.wasm main_c_js/generate_witness.js main_c_cpp/Makefile main_c_cpp/main_c.cpp \
         main_c_cpp/main_c.dat; do
  echo new > "$out/$f"
done
)";
  const std::vector<Case> cases{
      {"circom fails", "", "", "Error: command failed: \"circom\"\nstdout: "},
      {"circom writes part and exits 0", "for out; do :; done\necho new > \"$out/main_c.r1cs\"\n", "",
       "Error: circom did not write "},
      {"make fails", writes_everything, "echo new > main_c\nexit 2\n", "Error: command failed: \"make\"\n"},
      {"make exits 0 without the generator", writes_everything, "exit 0\n", "Error: make did not write "},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    TinyProject project;
    project.install_compiled_circuit();
    const auto earlier = quarnel_testing::tree_of(project.compiled_circuit());
    TempDir bin;
    if (test.circom.empty()) {
      quarnel_testing::write_file(project.templates() / "main.circom",
                                  "pragma circom 2.0.0;\ntemplate T() { signal input a; signal output b; b <== a * ; }\n"
                                  "component main = T();\n");
    } else {
      quarnel_testing::write_script(bin / "circom", test.circom);
    }
    if (!test.make.empty()) quarnel_testing::write_script(bin / "make", test.make);

    auto run = project.run({"compile"}, {.env = {{"PATH", bin.path().string() + ":" + quarnel_testing::toolchain_path()}}});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_TRUE(run.err.starts_with(test.error_start)) << run.err;
    EXPECT_EQ(quarnel_testing::tree_of(project.compiled_circuit()), earlier);
  }
}

}  // namespace
