// The `witness` subcommand run as a user runs it, with stand-in generators where the
// test needs to see what reached them.
#include <gtest/gtest.h>

#include <filesystem>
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
using Lines = std::vector<std::string>;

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
  EXPECT_EQ(event_fields(run.out),
            (Lines{"prepared command program=\"" + tree.generator.string() + "\" args=[\"" + tree.input.string() +
                       "\", \"" + tree.witness.string() + "\"] work_dir=" + tree.ws.string() + " execute=false",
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
  EXPECT_EQ(event_fields(run.out),
            (Lines{"prepared command program=\"node\" args=[\"" + (tree.js_dir / "generate_witness.js").string() +
                       "\", \"" + (tree.js_dir / "main_c.wasm").string() + "\", \"" + tree.input.string() + "\", \"" +
                       tree.witness.string() + "\"] work_dir=" + tree.ws.string() + " execute=false",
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
    std::vector<std::string> handed{input.string(), witness.string()};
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
    EXPECT_EQ(read_file(record), recorded);
    EXPECT_EQ(event_fields(run.out).front(),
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
