// The step runner on its own with a stand-in program, then each command's program
// run by the built tool as a user would, exiting 0 without writing anything.
#include "circuit-runner/commands/program_step.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <iostream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "testing/program.hpp"
#include "testing/release_project.hpp"
#include "testing/search_path.hpp"

namespace quarnel_circuit_runner::commands {
namespace {

namespace fs = std::filesystem;
using quarnel_common::Result;
using quarnel_testing::ProgramRun;
using quarnel_testing::read_file;
using quarnel_testing::TempDir;
using quarnel_testing::write_file;
using quarnel_testing::write_script;

// Two outputs in a scratch directory, and a stand-in that is handed the names it is to
// write them under, and notes which of those it found already there (a link counts,
// dangling or not), then runs `body`.
struct StepTree {
  TempDir tmp;
  fs::path first = tmp / "first.out";
  fs::path second = tmp / "second.out";
  fs::path program = tmp / "stand-in";
  fs::path found = tmp / "found";
  quarnel_common::TemporaryFiles temporaries;
  StepOutput outputs[2] = {stage_output(temporaries, first), stage_output(temporaries, second)};

  explicit StepTree(const std::string& body) {
    write_script(program,
                 "for f in \"$1\" \"$2\"; do if [ -e \"$f\" ] || [ -L \"$f\" ]; then echo \"$f\"; fi; done > '" +
                     found.string() + "'\n" + body);
  }

  void make_earlier_outputs() const {
    write_file(first, "earlier");
    write_file(second, "earlier");
  }

  Result<void> run(bool execute) const {
    runner::CommandSpec command(program.native(), tmp.path());
    command.arg_path(outputs[0].staged).arg_path(outputs[1].staged);
    testing::internal::CaptureStdout();
    Result<void> result = run_step(command, "stand-in", outputs, execute);
    testing::internal::GetCapturedStdout();
    return result;
  }

  // The names in the directory besides the stand-in and its notes.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const std::string& name : quarnel_testing::entries_of(tmp.path())) {
      if (name != "stand-in" && name != "found") names.push_back(name);
    }
    return names;
  }
};

TEST(RunStep, TheProgramWritesAsideAndPublishingPutsItsFilesInPlace) {
  StepTree tree("printf new > \"$1\"\nprintf new > \"$2\"\n");
  write_file(tree.first, "earlier");
  const fs::path target = tree.tmp / "elsewhere";
  fs::create_symlink(target, tree.second);

  const Result<void> ran = tree.run(true);
  ASSERT_TRUE(ran) << ran.error().report();
  EXPECT_EQ(read_file(tree.found), "");
  EXPECT_EQ(read_file(tree.first), "earlier");
  EXPECT_TRUE(fs::is_symlink(tree.second));

  const Result<void> published = publish_outputs(tree.outputs);
  ASSERT_TRUE(published) << published.error().report();
  EXPECT_EQ(read_file(tree.first), "new");
  EXPECT_FALSE(fs::is_symlink(tree.second));
  EXPECT_EQ(read_file(tree.second), "new");
  EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
  EXPECT_EQ(tree.files(), (std::vector<std::string>{"first.out", "second.out"}));
}

TEST(RunStep, ProgramThatFailsOrWritesTooLittleLeavesTheEarlierFilesAndNoTemporary) {
  struct Case {
    std::string name;
    std::string body;
    std::string missing;  // the output the error names; empty for a program that fails
  };
  const Case cases[] = {
      {"exit 0 writing nothing", "exit 0\n", "first.out"},
      {"exit 0 writing one", "printf new > \"$1\"\n", "second.out"},
      {"exit 0 leaving one empty", "printf new > \"$1\"\n: > \"$2\"\n", "second.out"},
      {"exit 0 writing a directory", "printf new > \"$1\"\nmkdir \"$2\"\n", "second.out"},
      {"exit 1 after a partial write", "printf new > \"$1\"\nexit 1\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StepTree tree(c.body);
    tree.make_earlier_outputs();

    const Result<void> result = tree.run(true);

    ASSERT_FALSE(result);
    if (c.missing.empty()) {
      EXPECT_TRUE(result.error().message().starts_with("command failed: ")) << result.error().report();
    } else {
      EXPECT_EQ(result.error().message(), "stand-in did not write " + (tree.tmp / c.missing).string());
    }
    EXPECT_EQ(read_file(tree.first), "earlier");
    EXPECT_EQ(read_file(tree.second), "earlier");
    if (c.name != "exit 0 writing a directory") {
      EXPECT_EQ(tree.files(), (std::vector<std::string>{"first.out", "second.out"}));
    }
  }
}

TEST(RunStep, DryRunTouchesNothing) {
  StepTree tree("printf new > \"$1\"\nprintf new > \"$2\"\n");
  write_file(tree.first, "earlier");
  fs::create_symlink(tree.tmp / "elsewhere", tree.second);

  const Result<void> result = tree.run(false);

  ASSERT_TRUE(result) << result.error().report();
  EXPECT_FALSE(fs::exists(tree.found));
  EXPECT_EQ(read_file(tree.first), "earlier");
  EXPECT_TRUE(fs::is_symlink(tree.second));
}

// A run killed with SIGKILL leaves its temporaries; the next run that writes there
// removes them, and only them: a run that still goes on keeps its own.
TEST(RunStep, TemporariesOfEndedRunsGoAndThoseOfRunningOnesStay) {
  const std::string running = std::to_string(getppid());
  const std::string gone = std::to_string(quarnel_testing::ended_process());

  StepTree tree("printf new > \"$1\"\nprintf new > \"$2\"\n");
  const std::vector<std::string> stale{".first.out." + gone + ".0.tmp", ".second.out." + gone + ".7.tmp"};
  const std::vector<std::string> kept{".first.out." + running + ".0.tmp", ".first.out.x" + gone + ".0.tmp",
                                      ".first.out." + gone + ".0.part", ".first.out." + gone + ".tmp",
                                      ".third.out." + gone + ".0.tmp"};
  for (const std::string& name : kept) write_file(tree.tmp / name, "kept");
  write_file(tree.tmp / stale[0], "stale");
  write_file(tree.tmp / stale[1] / "inside", "stale");

  const Result<void> result = tree.run(true);
  ASSERT_TRUE(result) << result.error().report();
  for (const std::string& name : stale) EXPECT_FALSE(fs::exists(tree.tmp / name)) << name;
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(tree.tmp / name)) << name;
}

// A publication that could not put every file in place changes none of them.
TEST(PublishOutputs, APlaceThatCannotTakeItsFileStopsThePublicationBeforeAnyRename) {
  struct Case {
    std::string name;
    std::function<void(const fs::path&)> make;  // what stands at the second place
    std::vector<std::string> error;
  };
  const std::vector<Case> cases{
      {"a directory", [](const fs::path& place) { fs::create_directory(place); },
       {"failed to write <place>", "Is a directory (os error 21)"}},
      {"a FIFO", [](const fs::path& place) { ASSERT_EQ(mkfifo(place.c_str(), 0600), 0); },
       {"failed to write <place>", "a FIFO stands there, not a regular file"}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    StepTree tree("printf new > \"$1\"\nprintf new > \"$2\"\n");
    write_file(tree.first, "earlier");
    test.make(tree.second);
    ASSERT_TRUE(tree.run(true));

    const Result<void> published = publish_outputs(tree.outputs);
    ASSERT_FALSE(published);
    std::vector<std::string> expected = test.error;
    expected[0] = "failed to write " + tree.second.string();
    EXPECT_EQ(published.error().chain(), expected);
    EXPECT_EQ(read_file(tree.first), "earlier");
  }
}

// A circom that writes every file a compile promises, and nothing for make to build.
const char* writing_circom = R"(for out; do :; done
mkdir -p "$out/main_c_js" "$out/main_c_cpp"
for f in main_c.r1cs main_c_js/main_c.wasm main_c_js/generate_witness.js \
         main_c_cpp/Makefile main_c_cpp/main_c.cpp main_c_cpp/main_c.dat; do
  echo compiled > "$out/$f"
done
)";

// A witness or a proof that was not made leaves none, not even an earlier one, for the
// next step to take for this run's; a compile or a generated input leaves the earlier
// one whole.
TEST(ProgramThatWritesNothing, FailsTheRunNamingIt) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    // Stand-ins by their place in the case's directory, each with its script; bin/ is
    // first on PATH.
    std::vector<std::pair<std::string, std::string>> programs;
    std::vector<std::string> inputs;   // what the command needs before it starts anything
    std::vector<std::string> earlier;  // what an earlier run left
    std::string maker;                 // one with a "/" is the stand-in at that place
    std::string missing;
    bool earlier_stays;
  };
  const std::string silent = "exit 0\n";
  const std::string compiled = "artifacts/circuits/main/";
  const std::string generator = compiled + "main_c_cpp/main_c";
  const std::string input = "ws/inputs/input.json";
  const std::string witness = "ws/outputs/main/witness.wtns";
  const std::string proof = "ws/outputs/proofs/proof.json";
  const Case cases[] = {
      {"rapidsnark",
       {"prove"},
       {{"bin/rapidsnark", silent}},
       {"artifacts/proving/main_final.zkey", witness},
       {proof, "ws/outputs/proofs/public.json"},
       "rapidsnark",
       proof,
       false},
      {"node witness",
       {"witness", "--backend", "node"},
       {{"bin/node", silent}},
       {input, compiled + "main_c_js/main_c.wasm", compiled + "main_c_js/generate_witness.js"},
       {witness},
       "node",
       witness,
       false},
      {"cpp witness", {"witness"}, {{generator, silent}}, {input}, {witness}, generator, witness, false},
      {"uv",
       {"sample-input", "--backend", "python"},
       {{"bin/uv", silent}},
       {},
       {input},
       "uv run gen-input",
       input,
       true},
      {"circom",
       {"compile"},
       {{"bin/circom", silent}},
       {"circom/templates/main.circom"},
       {compiled + "main_c.r1cs", generator},
       "circom",
       compiled + "main_c.r1cs",
       true},
      {"make",
       {"compile"},
       {{"bin/circom", writing_circom}, {"bin/make", silent}},
       {"circom/templates/main.circom"},
       {generator},
       "make",
       generator,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    for (const auto& [place, script] : c.programs) write_script(dir / place, script);
    for (const std::string& file : c.inputs) write_file(dir / file, "needed");
    for (const std::string& file : c.earlier) write_file(dir / file, "earlier");
    std::vector<std::string> args{"--workspace", "ws", "--artifacts", "artifacts"};
    args.insert(args.end(), c.args.begin(), c.args.end());

    const ProgramRun run = quarnel_testing::run_runner(
        args, {.work_dir = dir.path(), .env = {{"PATH", quarnel_testing::search_path_with_first(dir / "bin")}}});

    const std::string maker = c.maker.contains('/') ? (dir / c.maker).string() : c.maker;
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, "Error: " + maker + " did not write " + (dir / c.missing).string() + "\n");
    for (const std::string& file : c.earlier) {
      if (c.earlier_stays) {
        EXPECT_EQ(read_file(dir / file), "earlier") << file;
      } else {
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir / file))) << file;
      }
    }
  }
}

// A special file where a run puts its output would be unlinked and replaced by a
// regular file, taken away from whoever uses it (a device node from the whole system):
// the run is refused before it touches anything, dry run or not.
TEST(OutputThatIsASpecialFile, IsRefusedBeforeAnythingIsTouched) {
  struct Kind {
    std::string name;
    std::string stands_there;
    // Makes the file; false when this machine does not let the test make it.
    std::function<bool(const fs::path&)> make;
  };
  const std::vector<Kind> kinds{
      {"a FIFO", "a FIFO", [](const fs::path& path) { return ::mkfifo(path.c_str(), 0600) == 0; }},
      {"a socket", "a socket",
       [](const fs::path& path) {
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         if (path.native().size() >= sizeof address.sun_path) return false;
         std::memcpy(address.sun_path, path.c_str(), path.native().size());
         const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
         const bool bound = ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
         ::close(socket);
         return bound;
       }},
      {"a device node", "a device",
       [](const fs::path& path) { return ::mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0; }},
  };
  struct Site {
    std::string name;
    std::vector<std::string> args;  // after --workspace ws --artifacts artifacts
    std::string output;             // below the case's directory
    std::string message;            // before the path
  };
  const std::vector<Site> sites{
      {"witness --output", {"witness", "--output", "special.wtns"}, "special.wtns", "failed to write "},
      {"prove's proof", {"prove"}, "ws/outputs/proofs/proof.json", "failed to write "},
      {"sample-input's input", {"sample-input"}, "ws/inputs/input.json", "failed to write file: "},
      {"package-circuit's manifest", {"package-circuit", "--source-commit", "c0ffee"}, "dist/manifest.json",
       "failed to write "},
  };
  for (const Kind& kind : kinds) {
    for (const Site& site : sites) {
      for (const bool dry_run : {false, true}) {
        SCOPED_TRACE(kind.name + " at " + site.name + (dry_run ? ", dry run" : ""));
        TempDir dir;
        quarnel_testing::write_artifacts_tree(dir / "artifacts");
        write_file(dir / "circom/VERSION", "1.0.0\n");
        write_file(dir / "ws/inputs/input.json", "{}");
        write_file(dir / "ws/outputs/main/witness.wtns", "witness");
        const fs::path ran = dir / "ran";
        write_script(dir / "artifacts/circuits/main/main_c_cpp/main_c", "touch '" + ran.string() + "'\n");
        write_script(dir / "bin/rapidsnark", "touch '" + ran.string() + "'\n");
        const fs::path output = dir / site.output;
        fs::create_directories(output.parent_path());
        if (!kind.make(output)) {
          std::cout << "this machine does not let the test make " << kind.name << "\n";
          continue;
        }
        std::vector<std::string> args{"--workspace", "ws", "--artifacts", "artifacts"};
        if (dry_run) args.push_back("--dry-run");
        args.insert(args.end(), site.args.begin(), site.args.end());

        const ProgramRun run = quarnel_testing::run_runner(
            args, {.work_dir = dir.path(), .env = {{"PATH", quarnel_testing::search_path_with_first(dir / "bin")}}});
        EXPECT_EQ(run.exit_status, 1) << run.out;
        EXPECT_EQ(run.err, "Error: " + site.message + output.string() + "\n\nCaused by:\n    " + kind.stands_there +
                               " stands there, not a regular file\n");
        struct stat standing {};
        EXPECT_EQ(::lstat(output.c_str(), &standing), 0);
        EXPECT_FALSE(S_ISREG(standing.st_mode));
        EXPECT_FALSE(fs::exists(ran));
      }
    }
  }
}

}  // namespace
}  // namespace quarnel_circuit_runner::commands
