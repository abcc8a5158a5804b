// The `witness` subcommand run as a user runs it, with stand-in generators where the
// test needs to see what reached them.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testing/program.hpp"
#include "testing/search_path.hpp"

namespace {

namespace fs = std::filesystem;
using quarnel_testing::event_fields;
using quarnel_testing::ProgramRun;
using quarnel_testing::read_file;
using quarnel_testing::run_runner;
using quarnel_testing::TempDir;
using quarnel_testing::write_file;
using quarnel_testing::write_script;
using quarnel_testing::temporary_name;
using Lines = std::vector<std::string>;

// The run's events, each temporary name in them in its generic form.
Lines generic_events(const std::string& out) {
  Lines events = event_fields(out);
  for (std::string& event : events) event = quarnel_testing::with_temporary_names_generic(event);
  return events;
}

// A workspace and an artifacts tree in a fresh directory, and a directory of
// stand-in programs put first on PATH.
struct WitnessTree {
  TempDir tmp;
  fs::path ws = tmp / "ws";
  fs::path artifacts = tmp / "artifacts";
  fs::path compiled = artifacts / "circuits" / "main";
  fs::path js_dir = compiled / "main_c_js";
  fs::path generator = compiled / "main_c_cpp" / "main_c";
  fs::path input = ws / "inputs" / "input.json";
  fs::path witness = ws / "outputs" / "main" / "witness.wtns";
  fs::path bin = tmp / "bin";

  std::string path_with_node() const { return quarnel_testing::search_path_with_first(bin); }

  // Only `which` itself, so every other lookup fails.
  std::string path_without_node() const {
    return quarnel_testing::directory_with_only(tmp / "which-only", {"which"}).string();
  }

  void make_node_generator() const {
    write_file(js_dir / "main_c.wasm", "");
    write_file(js_dir / "generate_witness.js", "");
  }

  ProgramRun run(std::vector<std::string> args, const std::string& path, bool dry_run,
                 const fs::path& work_dir = {}) const {
    std::vector<std::string> full{"--workspace", ws.string(), "--artifacts", artifacts.string()};
    if (dry_run) full.push_back("--dry-run");
    full.insert(full.end(), args.begin(), args.end());
    quarnel_testing::ProgramOptions options;
    options.env["PATH"] = path;
    if (!work_dir.empty()) options.work_dir = work_dir;
    return run_runner(full, options);
  }
};

TEST(WitnessDryRun, CppAnnouncesTheGeneratorWithoutACompiledCircuit) {
  WitnessTree tree;
  write_file(tree.input, "{}");

  ProgramRun run = tree.run({"witness"}, tree.path_with_node(), true);

  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(generic_events(run.out),
            (Lines{"prepared command program=\"" + tree.generator.string() + "\" args=[\"" + tree.input.string() +
                       "\", \"" + temporary_name(tree.witness).string() + "\"] work_dir=" + tree.ws.string() +
                       " execute=false",
                   "witness generated witness=" + tree.witness.string()}));
  EXPECT_FALSE(fs::exists(tree.ws / "outputs"));
  EXPECT_FALSE(fs::exists(tree.artifacts));
}

TEST(WitnessDryRun, NodeAnnouncesTheScriptAndModule) {
  WitnessTree tree;
  write_file(tree.input, "{}");
  tree.make_node_generator();

  ProgramRun run = tree.run({"witness", "--backend", "node"}, tree.path_with_node(), true);

  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(generic_events(run.out),
            (Lines{"prepared command program=\"node\" args=[\"" + (tree.js_dir / "generate_witness.js").string() +
                       "\", \"" + (tree.js_dir / "main_c.wasm").string() + "\", \"" + tree.input.string() + "\", \"" +
                       temporary_name(tree.witness).string() + "\"] work_dir=" + tree.ws.string() + " execute=false",
                   "witness generated witness=" + tree.witness.string()}));
  EXPECT_FALSE(fs::exists(tree.ws / "outputs"));
}

TEST(WitnessDryRun, NodeRequiresEachPieceOfTheCompiledCircuitInTurn) {
  struct Case {
    std::vector<std::string> present;  // below the compiled-circuit directory; "." is the directory itself
    std::string missing;               // likewise
  };
  const Case cases[] = {
      {{}, "."},
      {{"."}, "main_c_js"},
      {{"main_c_js"}, "main_c_js/main_c.wasm"},
      {{"main_c_js/main_c.wasm"}, "main_c_js/generate_witness.js"},
  };
  for (const Case& c : cases) {
    WitnessTree tree;
    write_file(tree.input, "{}");
    for (const std::string& present : c.present) {
      if (present.ends_with(".wasm"))
        write_file(tree.compiled / present, "");
      else
        fs::create_directories(tree.compiled / present);
    }
    const fs::path missing = c.missing == "." ? tree.compiled : tree.compiled / c.missing;

    ProgramRun run = tree.run({"witness", "--backend", "node"}, tree.path_with_node(), true);

    EXPECT_EQ(run.exit_status, 1) << c.missing;
    EXPECT_EQ(run.err, "Error: missing required file: " + missing.string() + "\n");
    EXPECT_EQ(run.out, "") << c.missing;
  }
}

TEST(WitnessDryRun, NodeIsLookedUp) {
  WitnessTree tree;
  write_file(tree.input, "{}");
  tree.make_node_generator();

  ProgramRun run = tree.run({"witness", "--backend", "node"}, tree.path_without_node(), true);

  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err, "Error: command `node` not found; ensure it is in PATH\n");
}

TEST(Witness, MissingInputIsReportedBeforeAnyLookupOrDirectory) {
  for (const std::string backend : {"cpp", "node"}) {
    for (bool dry_run : {true, false}) {
      WitnessTree tree;
      ProgramRun run = tree.run({"witness", "--backend", backend}, tree.path_without_node(), dry_run);

      EXPECT_EQ(run.exit_status, 1) << backend << dry_run;
      EXPECT_EQ(run.err, "Error: missing required file: " + tree.input.string() + "\n");
      EXPECT_FALSE(fs::exists(tree.ws)) << backend << dry_run;
    }
  }
}

TEST(Witness, MissingNativeGeneratorPointsToTheWayToBuildIt) {
  for (bool with_makefile : {false, true}) {
    WitnessTree tree;
    write_file(tree.input, "{}");
    const fs::path sources = tree.generator.parent_path();
    if (with_makefile) write_file(sources / "Makefile", "");

    ProgramRun run = tree.run({"witness"}, tree.path_with_node(), false);

    const std::string expected =
        with_makefile
            ? "cpp witness binary not found at " + tree.generator.string() + ", but sources exist. Run `make` in " +
                  sources.string() + " or `quarnel-circuit-runner compile` first."
            : "cpp witness binary not found at " + tree.generator.string() +
                  " and no sources exist. Run `quarnel-circuit-runner compile` to build circuits first.";
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, "Error: " + expected + "\n");
    EXPECT_EQ(run.out, "");
  }
}

// A witness is cheap to make again, so a run that fails for any reason leaves no
// earlier witness behind for `prove` to take as this input's; a dry run removes nothing.
TEST(Witness, AFailedRunLeavesNoEarlierWitness) {
  struct Case {
    std::string name;
    std::string backend;
    std::function<void(const WitnessTree&)> break_it;
    std::string error;
    bool node_on_path = true;
  };
  const Case cases[] = {
      {"the input missing", "cpp", [](const WitnessTree& tree) { fs::remove(tree.input); },
       "missing required file: "},
      {"the native generator missing", "cpp", [](const WitnessTree& tree) { fs::remove(tree.generator); },
       "cpp witness binary not found"},
      {"the native generator failing", "cpp",
       [](const WitnessTree& tree) { write_script(tree.generator, "exit 1\n"); }, "command failed: "},
      {"node missing", "node", [](const WitnessTree&) {}, "command `node` not found", false},
      {"the module missing", "node", [](const WitnessTree& tree) { fs::remove(tree.js_dir / "main_c.wasm"); },
       "missing required file: "},
  };
  for (const Case& c : cases) {
    for (bool dry_run : {true, false}) {
      SCOPED_TRACE(c.name + (dry_run ? ", dry run" : ""));
      WitnessTree tree;
      write_file(tree.input, "{}");
      write_script(tree.generator, "cat \"$1\" > \"$2\"\n");
      write_script(tree.bin / "node", "cat \"$3\" > \"$4\"\n");
      tree.make_node_generator();
      write_file(tree.witness, "earlier witness");
      c.break_it(tree);

      ProgramRun run = tree.run({"witness", "--backend", c.backend},
                                c.node_on_path ? tree.path_with_node() : tree.path_without_node(), dry_run);

      if (dry_run && c.name.find("native generator") != std::string::npos) {
        EXPECT_EQ(run.exit_status, 0) << "a dry run does not look at the native generator";
      } else {
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_TRUE(run.err.starts_with("Error: " + c.error)) << run.err;
      }
      EXPECT_EQ(fs::exists(tree.witness), dry_run);
    }
  }
}

// Removing the earlier witness first would destroy an input that stands where the
// witness goes; the run is refused and removes or creates nothing, in dry run too,
// however the output is named.
TEST(Witness, AnOutputThatIsAnInputIsRefused) {
  struct Case {
    std::string name;
    std::string backend;
    std::function<fs::path(const WitnessTree&)> input_hit;  // the input the output turns out to be
    std::function<std::string(const WitnessTree&)> output;  // as typed, in tree.tmp
    std::string not_made = {};  // a directory the output names that the run must not make
  };
  const Case cases[] = {
      {"the input itself", "cpp", [](const WitnessTree& t) { return t.input; },
       [](const WitnessTree& t) { return t.input.string(); }},
      {"the input by a relative path", "node", [](const WitnessTree& t) { return t.input; },
       [](const WitnessTree&) { return std::string("ws/inputs/../inputs/input.json"); }},
      {"the input through directories that are not there", "cpp", [](const WitnessTree& t) { return t.input; },
       [](const WitnessTree&) { return std::string("ws/nothere/new/../../inputs/input.json"); }, "ws/nothere"},
      {"the input through the workspace's outputs, not made yet", "node",
       [](const WitnessTree& t) { return t.input; },
       [](const WitnessTree&) { return std::string("ws/outputs/../inputs/input.json"); }, "ws/outputs"},
      {"a link to the input", "cpp", [](const WitnessTree& t) { return t.input; },
       [](const WitnessTree& t) {
         fs::create_symlink(t.input, t.tmp / "link.wtns");
         return (t.tmp / "link.wtns").string();
       }},
      {"the WebAssembly module", "node", [](const WitnessTree& t) { return t.js_dir / "main_c.wasm"; },
       [](const WitnessTree& t) { return (t.js_dir / "main_c.wasm").string(); }},
      {"the native generator", "cpp", [](const WitnessTree& t) { return t.generator; },
       [](const WitnessTree& t) { return t.generator.string(); }},
  };
  for (const Case& c : cases) {
    for (bool dry_run : {true, false}) {
      SCOPED_TRACE(c.name + (dry_run ? ", dry run" : ""));
      WitnessTree tree;
      write_file(tree.input, "{}");
      write_script(tree.generator, "echo ran > '" + (tree.tmp / "ran").string() + "'\n");
      tree.make_node_generator();
      write_file(tree.js_dir / "main_c.wasm", "module");
      const fs::path input_hit = c.input_hit(tree);
      const std::string content = read_file(input_hit);
      const std::string output = c.output(tree);

      ProgramRun run = tree.run({"witness", "--backend", c.backend, "--output", output}, tree.path_with_node(),
                                dry_run, tree.tmp.path());

      EXPECT_EQ(run.exit_status, 1);
      EXPECT_EQ(run.err, "Error: output " + (tree.tmp / output).string() + " is the same file as the input " +
                             input_hit.string() + "; choose another path for the output\n");
      EXPECT_EQ(read_file(input_hit), content);
      EXPECT_FALSE(fs::exists(tree.tmp / "ran"));
      if (!c.not_made.empty()) {
        EXPECT_FALSE(fs::exists(tree.tmp / c.not_made));
      }
    }
  }
}

// Paths typed on the command line mean files under the current directory, to the
// tool and to the generator alike, though the generator runs in the workspace root:
// it is handed them absolute, and the same names under the workspace root are neither
// read nor created.
TEST(Witness, RelativePathsMeanTheSameFilesToTheGenerator) {
  for (const std::string backend : {"cpp", "node"}) {
    SCOPED_TRACE(backend);
    WitnessTree tree;
    const fs::path cwd = tree.tmp / "cwd";
    write_file(cwd / "in.json", "{\"from\": \"cwd\"}");
    write_file(cwd / "out" / "w.wtns", "earlier");
    write_file(tree.ws / "in.json", "{\"from\": \"workspace\"}");
    const fs::path record = tree.tmp / "record";
    // Notes where it ran and what it was handed, then copies the input to the witness.
    const std::string recorder = "printf '%s\\n' \"$PWD\" \"$@\" > '" + record.string() +
                                 "'\nwhile [ $# -gt 2 ]; do shift; done\ncat \"$1\" > \"$2\"\n";
    write_script(tree.generator, recorder);
    write_script(tree.bin / "node", recorder);
    tree.make_node_generator();
    const fs::path input = cwd / "in.json";
    const fs::path witness = cwd / "out" / "w.wtns";

    ProgramRun run = tree.run({"witness", "--backend", backend, "--input", "in.json", "--output", "out/w.wtns"},
                              tree.path_with_node(), false, cwd);

    ASSERT_EQ(run.exit_status, 0) << run.err;
    std::vector<std::string> handed{input.string(), temporary_name(witness).string()};
    if (backend == "node") {
      handed.insert(handed.begin(),
                    {(tree.js_dir / "generate_witness.js").string(), (tree.js_dir / "main_c.wasm").string()});
    }
    std::string recorded = tree.ws.string() + "\n";
    std::string announced;
    for (const std::string& arg : handed) {
      recorded += arg + "\n";
      announced += (announced.empty() ? "\"" : ", \"") + arg + "\"";
    }
    EXPECT_EQ(quarnel_testing::with_temporary_names_generic(read_file(record)), recorded);
    EXPECT_EQ(generic_events(run.out).front(),
              "prepared command program=\"" + (backend == "node" ? "node" : tree.generator.string()) + "\" args=[" +
                  announced + "] work_dir=" + tree.ws.string() + " execute=true");
    EXPECT_EQ(event_fields(run.out).back(), "witness generated witness=" + witness.string());
    EXPECT_EQ(read_file(witness), "{\"from\": \"cwd\"}");
    EXPECT_EQ(read_file(tree.ws / "in.json"), "{\"from\": \"workspace\"}");
    EXPECT_FALSE(fs::exists(tree.ws / "out"));

    ProgramRun missing = tree.run({"witness", "--backend", backend, "--input", "gone.json"}, tree.path_with_node(),
                                  false, cwd);
    EXPECT_EQ(missing.exit_status, 1);
    EXPECT_EQ(missing.err, "Error: missing required file: " + (cwd / "gone.json").string() + "\n");
  }
}

}  // namespace
