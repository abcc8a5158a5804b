// The `prove` subcommand run as a user runs it, with a stand-in prover that shows
// what reached it and what it found on disk.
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
using quarnel_testing::with_temporary_names_generic;
using Lines = std::vector<std::string>;

// The run's events, each temporary name in them in its generic form.
Lines generic_events(const std::string& out) {
  Lines events = event_fields(out);
  for (std::string& event : events) event = with_temporary_names_generic(event);
  return events;
}

// A workspace and an artifacts tree in a fresh directory, with a stand-in
// `rapidsnark` first on PATH that records its working directory, its arguments and
// whether an earlier proof and public inputs were still in their places.
struct ProveTree {
  TempDir tmp;
  fs::path ws = tmp / "ws";
  fs::path artifacts = tmp / "artifacts";
  fs::path key = artifacts / "proving" / "main_final.zkey";
  fs::path witness = ws / "outputs" / "main" / "witness.wtns";
  fs::path proofs = ws / "outputs" / "proofs";
  fs::path proof = proofs / "proof.json";
  fs::path public_inputs = proofs / "public.json";
  fs::path bin = tmp / "bin";
  fs::path record = tmp / "record";

  explicit ProveTree(const std::string& prover_outcome = "exit 0\n") {
    write_script(bin / "rapidsnark", "{ printf '%s\\n' \"$PWD\" \"$@\"; [ -e '" + proof.string() +
                                         "' ] && echo stale-proof; [ -e '" + public_inputs.string() +
                                         "' ] && echo stale-public; } > '" + record.string() + "'\n" +
                                         prover_outcome);
  }

  void make_inputs() const {
    write_file(key, "key");
    write_file(witness, "witness");
  }

  void make_stale_results() const {
    write_file(proof, "old proof");
    write_file(public_inputs, "old public");
  }

  std::string path_with_prover() const { return quarnel_testing::search_path_with_first(bin); }

  ProgramRun run(std::vector<std::string> args, bool dry_run, const std::string& path,
                 const fs::path& work_dir = {}) const {
    std::vector<std::string> full{"--workspace", ws.string(), "--artifacts", artifacts.string()};
    if (dry_run) full.push_back("--dry-run");
    full.push_back("prove");
    full.insert(full.end(), args.begin(), args.end());
    quarnel_testing::ProgramOptions options;
    options.env["PATH"] = path;
    if (!work_dir.empty()) options.work_dir = work_dir;
    return run_runner(full, options);
  }
  ProgramRun run(std::vector<std::string> args, bool dry_run) const {
    return run(std::move(args), dry_run, path_with_prover());
  }
};

TEST(ProveDryRun, AnnouncesTheProverAndChangesNothing) {
  ProveTree tree;
  tree.make_inputs();
  tree.make_stale_results();

  ProgramRun run = tree.run({}, true);

  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(generic_events(run.out),
            (Lines{"prepared command program=\"rapidsnark\" args=[\"" + tree.key.string() + "\", \"" +
                       tree.witness.string() + "\", \"" + temporary_name(tree.proof).string() + "\", \"" +
                       temporary_name(tree.public_inputs).string() + "\"] work_dir=" + tree.ws.string() +
                       " execute=false",
                   "proof=" + tree.proof.string() + " public=" + tree.public_inputs.string()}));
  EXPECT_EQ(read_file(tree.proof), "old proof");
  EXPECT_EQ(read_file(tree.public_inputs), "old public");
  EXPECT_FALSE(fs::exists(tree.record));

  const fs::path fresh = tree.tmp / "fresh" / "proofs";
  ProgramRun elsewhere = tree.run({"--output", fresh.string()}, true);
  EXPECT_EQ(elsewhere.exit_status, 0) << elsewhere.err;
  EXPECT_FALSE(fs::exists(tree.tmp / "fresh"));
}

TEST(ProveDryRun, LooksUpRapidsnarkBeforeCheckingAnyFile) {
  ProveTree tree;
  const fs::path which_only = quarnel_testing::directory_with_only(tree.tmp / "which-only", {"which"});

  ProgramRun run = tree.run({}, true, which_only.string());

  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err, "Error: command `rapidsnark` not found; ensure it is in PATH\n");
}

TEST(Prove, MissingKeyOrWitnessIsReportedInDryRunAndWhenExecuting) {
  struct Case {
    std::string name;
    bool key_present;  // at the default place
    std::vector<std::string> args;
    std::string error;
  };
  for (bool dry_run : {true, false}) {
    ProveTree tree;
    const std::string default_key = tree.key.string();
    const fs::path missing_zkey = tree.tmp / "nowhere.zkey";
    write_file(tree.tmp / "given.zkey", "key");
    const Case cases[] = {
        {"no key at the default place",
         false,
         {},
         "missing proving key main_final.zkey; supply --zkey or place it at " + default_key},
        {"a given key that is missing",
         true,
         {"--zkey", missing_zkey.string()},
         "missing required file: " + missing_zkey.string()},
        {"a missing witness",
         true,
         {"--zkey", (tree.tmp / "given.zkey").string()},
         "missing required file: " + tree.witness.string()},
    };
    for (const Case& c : cases) {
      fs::remove_all(tree.artifacts);
      if (c.key_present) write_file(tree.key, "key");
      ProgramRun run = tree.run(c.args, dry_run);
      EXPECT_EQ(run.exit_status, 1) << c.name;
      EXPECT_EQ(run.err, "Error: " + c.error + "\n") << c.name;
      EXPECT_FALSE(fs::exists(tree.record)) << c.name;
    }
  }
}

TEST(Prove, StaleResultsAreGoneBeforeTheProverRunsAndAfterItFails) {
  ProveTree tree("echo proving went wrong; exit 1\n");
  tree.make_inputs();
  tree.make_stale_results();

  ProgramRun run = tree.run({}, false);

  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err, "Error: command failed: \"rapidsnark\"\nstdout: proving went wrong\n\nstderr: \n");
  EXPECT_EQ(with_temporary_names_generic(read_file(tree.record)),
            tree.ws.string() + "\n" + tree.key.string() + "\n" + tree.witness.string() + "\n" +
                temporary_name(tree.proof).string() + "\n" + temporary_name(tree.public_inputs).string() + "\n");
  EXPECT_FALSE(fs::exists(tree.proof));
  EXPECT_FALSE(fs::exists(tree.public_inputs));
}

// A result's place that cannot take the new file stops the run before anything is
// touched, in dry run too.
TEST(Prove, ResultPlaceThatCannotBeReplacedStopsTheRunBeforeAnything) {
  struct Case {
    bool proof_is_directory;
    bool dry_run;
  };
  for (const Case& c : {Case{true, false}, Case{false, false}, Case{true, true}}) {
    ProveTree tree;
    tree.make_inputs();
    const fs::path blocked = c.proof_is_directory ? tree.proof : tree.public_inputs;
    const fs::path other = c.proof_is_directory ? tree.public_inputs : tree.proof;
    fs::create_directories(blocked);
    write_file(other, "old");

    ProgramRun run = tree.run({}, c.dry_run);

    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, "Error: failed to write " + blocked.string() + "\n\nCaused by:\n    Is a directory (os error 21)\n");
    EXPECT_FALSE(fs::exists(tree.record));
    EXPECT_EQ(read_file(other), "old");
  }
}

// A proof is cheap to make again, so a run that fails for any reason leaves no earlier
// proof behind for `verify` to pass as the proof of this witness.
TEST(Prove, AFailedRunLeavesNoEarlierResult) {
  struct Case {
    std::string name;
    std::function<void(const ProveTree&)> break_it;
    std::string error;
  };
  const Case cases[] = {
      {"the witness missing", [](const ProveTree& tree) { fs::remove(tree.witness); }, "missing required file: "},
      {"the key missing", [](const ProveTree& tree) { fs::remove(tree.key); }, "missing proving key main_final.zkey"},
      {"the prover missing", [](const ProveTree& tree) { fs::remove(tree.bin / "rapidsnark"); },
       "command `rapidsnark` not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProveTree tree;
    tree.make_inputs();
    tree.make_stale_results();
    c.break_it(tree);

    ProgramRun run = tree.run({}, false);

    EXPECT_EQ(run.exit_status, 1);
    EXPECT_TRUE(run.err.starts_with("Error: " + c.error)) << run.err;
    EXPECT_FALSE(fs::exists(tree.proof));
    EXPECT_FALSE(fs::exists(tree.public_inputs));
  }
}

// Removing the earlier results first would destroy an input that stands where a result
// goes; the run is refused and removes nothing, in dry run too.
TEST(Prove, AnOutputThatIsAnInputIsRefused) {
  for (bool dry_run : {true, false}) {
    SCOPED_TRACE(dry_run ? "dry run" : "executing");
    ProveTree tree;
    tree.make_inputs();
    write_file(tree.public_inputs, "earlier public");
    const fs::path linked_key = tree.tmp / "key-link";
    fs::create_symlink(tree.key, linked_key);
    fs::create_directories(tree.proofs);
    fs::create_symlink(linked_key, tree.proof);

    ProgramRun run = tree.run({"--zkey", linked_key.string()}, dry_run);

    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, "Error: output " + tree.proof.string() + " is the same file as the input " +
                           linked_key.string() + "; choose another path for the output\n");
    EXPECT_EQ(read_file(tree.key), "key");
    EXPECT_TRUE(fs::is_symlink(tree.proof));
    EXPECT_EQ(read_file(tree.public_inputs), "earlier public");
    EXPECT_FALSE(fs::exists(tree.record));
  }
}

TEST(Prove, OutputDirectoryThatIsAFile) {
  ProveTree tree;
  tree.make_inputs();
  write_file(tree.proofs, "not a directory");

  ProgramRun run = tree.run({}, false);

  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err, "Error: failed to create output directory: " + tree.proofs.string() +
                         "\n\nCaused by:\n    File exists (os error 17)\n");
  EXPECT_FALSE(fs::exists(tree.record));
}

// Paths typed on the command line mean files under the current directory, to the
// tool and to the prover alike, though the prover runs in the workspace root: it is
// handed them absolute, and the same names under the workspace root are neither read
// nor removed.
TEST(Prove, RelativePathsMeanTheSameFilesToTheProver) {
  ProveTree tree("printf proof > \"$3\"\nprintf public > \"$4\"\n");
  const fs::path cwd = tree.tmp / "cwd";
  const fs::path key = cwd / "k.zkey";
  const fs::path witness = cwd / "w.wtns";
  const fs::path out = cwd / "out";
  write_file(key, "key");
  write_file(witness, "witness");
  write_file(out / "proof.json", "earlier");
  write_file(out / "public.json", "earlier");
  write_file(tree.ws / "out" / "proof.json", "workspace");
  write_file(tree.ws / "out" / "public.json", "workspace");

  ProgramRun run = tree.run({"--zkey", "k.zkey", "--witness", "w.wtns", "--output", "out"}, false,
                            tree.path_with_prover(), cwd);

  ASSERT_EQ(run.exit_status, 0) << run.err;
  const fs::path proof = out / "proof.json";
  const fs::path public_inputs = out / "public.json";
  EXPECT_EQ(with_temporary_names_generic(read_file(tree.record)),
            tree.ws.string() + "\n" + key.string() + "\n" + witness.string() + "\n" +
                temporary_name(proof).string() + "\n" + temporary_name(public_inputs).string() + "\n");
  EXPECT_EQ(generic_events(run.out).front(),
            "prepared command program=\"rapidsnark\" args=[\"" + key.string() + "\", \"" + witness.string() +
                "\", \"" + temporary_name(proof).string() + "\", \"" + temporary_name(public_inputs).string() +
                "\"] work_dir=" + tree.ws.string() + " execute=true");
  EXPECT_EQ(event_fields(run.out).back(), "proof=" + proof.string() + " public=" + public_inputs.string());
  EXPECT_EQ(read_file(proof), "proof");
  EXPECT_EQ(read_file(public_inputs), "public");
  EXPECT_EQ(read_file(tree.ws / "out" / "proof.json"), "workspace");
  EXPECT_EQ(read_file(tree.ws / "out" / "public.json"), "workspace");

  ProgramRun missing = tree.run({"--zkey", "k.zkey", "--witness", "gone.wtns"}, false, tree.path_with_prover(), cwd);
  EXPECT_EQ(missing.exit_status, 1);
  EXPECT_EQ(missing.err, "Error: missing required file: " + (cwd / "gone.wtns").string() + "\n");
}

}  // namespace
