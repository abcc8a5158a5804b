// Whole-program tests of the files the tool reads itself: the proof, the public inputs
// and the verification key of `verify`, the version file, the powers-of-tau file, the
// constraint file and the keys, wherever a subcommand reads them. Whatever stands where
// one is expected, a FIFO with no writer, a device, a 100 GB file or a header that lists
// 2^32-1 sections over one, the run ends at once with an error that names the file, or
// takes the file for a key not whole; and an ending signal ends a run that a FIFO would
// have held for ever.
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "testing/held_call.hpp"
#include "testing/pipeline.hpp"
#include "testing/powers_of_tau.hpp"
#include "testing/program.hpp"
#include "testing/release_project.hpp"
#include "testing/snarkjs_files.hpp"

namespace quarnel_testing {
namespace {

namespace fs = std::filesystem;

// Far below how long any of these runs took before: until SIGKILL, or bad_alloc after
// minutes of reads.
constexpr std::chrono::seconds run_time_limit{5};

enum class Standing { fifo, device, huge, many_sections };

std::string name_of(Standing standing) {
  constexpr const char* names[] = {"a FIFO", "a character device", "a 100 GB sparse file",
                                   "a header listing 2^32-1 sections"};
  return names[static_cast<int>(standing)];
}

// Puts `standing` at `file` in place of what was there; a header listing 2^32-1
// sections is that of `real`, a file of the same kind. False when the system refuses
// to make a device here.
bool place(Standing standing, const fs::path& file, const fs::path& real) {
  fs::remove(file);
  if (standing == Standing::fifo) return ::mkfifo(file.c_str(), 0600) == 0;
  // 1,3 is /dev/null: harmless to open, and no file the tool should take for its input.
  if (standing == Standing::device) return ::mknod(file.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
  write_file(file, standing == Standing::many_sections ? with_u32_at(read_file(real), 8, 0xffffffff) : "");
  fs::resize_file(file, std::uint64_t{100} << 30);
  return true;
}

// Where a run reads a file of its own, once the project is laid out.
struct Reading {
  fs::path file;
  std::vector<std::string> args;
};

// One place where the tool reads a file, and how each standing there ends the run: the
// error report, "<file>" standing for the file's path and "<artifacts>" for the
// artifacts root; an empty report where the run takes the file for a key that is not
// whole, which a new ceremony replaces, and goes on to announce the ceremony.
struct Site {
  std::string name;
  // A real file of the kind the site reads, whose header the 2^32-1 sections take
  // over; none for a JSON or text file, which has no such header.
  fs::path real_snarkjs_file;
  std::function<Reading(const TinyProject&)> lay_out;
  std::map<Standing, std::string> reports;
};

Reading verify_reading(const TinyProject& project, const std::string& option) {
  const fs::path testdata = source_dir() / "verifier" / "testdata" / "three_inputs";
  const fs::path key = project.root() / "verification_key.json";
  const fs::path proof = project.root() / "proof.json";
  const fs::path public_inputs = project.root() / "public.json";
  fs::copy_file(testdata / "verification_key.json", key);
  fs::copy_file(testdata / "proof_small.json", proof);
  fs::copy_file(testdata / "public_small.json", public_inputs);
  const fs::path file = option == "--proof" ? proof : option == "--public" ? public_inputs : key;
  return {file,
          {"verify", "--backend", "arkworks", "--proof", proof.string(), "--public", public_inputs.string(),
           "--verification-key", key.string()}};
}

// A whole release tree and the default version file, for `package-circuit`.
void lay_out_release(const TinyProject& project) {
  write_artifacts_tree(project.artifacts());
  write_file(project.root() / "circom" / "VERSION", "1.2.0\n");
}

// What a finished setup leaves, the tiny circuit's real constraint file and keys, and a
// powers-of-tau file to give as --ptau: `setup` without --force skips over it.
void lay_out_finished_setup(const TinyProject& project) {
  const fs::path circuit = project.compiled_circuit();
  fs::create_directories(circuit / "main_c_cpp");
  fs::copy_file(compiled_tiny_circuit() / "main_c.r1cs", circuit / "main_c.r1cs");
  write_file(circuit / "main_c_cpp" / "main_c", "generator");
  for (const char* key : {"proving/main_final.zkey", "verifying/verification_key.json"}) {
    fs::create_directories((project.artifacts() / key).parent_path());
    fs::copy_file(tiny_circuit_keys() / key, project.artifacts() / key);
  }
  fs::copy_file(small_powers_of_tau(), project.root() / "given.ptau");
}

const std::vector<std::string> finished_setup_args{"--dry-run", "setup", "--ptau", "given.ptau"};

std::string caused_by(const std::string& headline, const std::string& cause) {
  return "Error: " + headline + "\n\nCaused by:\n    " + cause + "\n";
}

std::vector<Site> sites() {
  const std::string not_regular = "<file> is not a regular file";
  const std::string json_too_large = "<file> is too large: 107374182400 bytes, more than 16777216";
  const std::string proving_key = "proving/main_final.zkey";
  const std::string verification_key = "verifying/verification_key.json";
  const std::string not_listed = "Error: missing required circuit artifacts under <artifacts>: ";
  // Setup takes a damaged key, however damaged, for one not whole and makes the keys anew;
  // a key's place that holds no regular file could not take the new key, and is refused.
  const std::map<Standing, std::string> key_place_refused{
      {Standing::fifo, caused_by("failed to write <file>", "a FIFO stands there, not a regular file")},
      {Standing::device, caused_by("failed to write <file>", "a device stands there, not a regular file")},
      {Standing::huge, ""}};
  const std::map<Standing, std::string> ptau_reports{
      {Standing::fifo, "Error: powers-of-tau file <file> is not a regular file\n"},
      {Standing::device, "Error: powers-of-tau file <file> is not a regular file\n"},
      {Standing::huge, "Error: <file> is not a powers-of-tau file\n"},
      {Standing::many_sections, "Error: <file> lists 4294967295 sections; no ptau file has more than 64\n"}};
  const auto proof_file_reports = [&] {
    return std::map<Standing, std::string>{{Standing::fifo, "Error: " + not_regular + "\n"},
                                           {Standing::device, "Error: " + not_regular + "\n"},
                                           {Standing::huge, "Error: " + json_too_large + "\n"}};
  };
  const std::string key_unread = "failed to load verification key from <file>";
  const std::string version_unread = "failed to read circuit version file <file>";

  return {
      {"verify --proof", {}, [](const TinyProject& p) { return verify_reading(p, "--proof"); }, proof_file_reports()},
      {"verify --public", {}, [](const TinyProject& p) { return verify_reading(p, "--public"); },
       proof_file_reports()},
      {"verify --verification-key",
       {},
       [](const TinyProject& p) { return verify_reading(p, "--verification-key"); },
       {{Standing::fifo, caused_by(key_unread, not_regular)},
        {Standing::device, caused_by(key_unread, not_regular)},
        {Standing::huge, caused_by(key_unread, json_too_large)}}},
      {"package-circuit --version-file",
       {},
       [](const TinyProject& p) {
         lay_out_release(p);
         const fs::path file = p.root() / "VERSION";
         write_file(file, "1.2.0\n");
         return Reading{file, {"--dry-run", "package-circuit", "--version-file", file.string()}};
       },
       {{Standing::fifo, caused_by(version_unread, not_regular)},
        {Standing::device, caused_by(version_unread, not_regular)},
        {Standing::huge, caused_by(version_unread, "<file> is too large: 107374182400 bytes, more than 4096")}}},
      // The release's files are listed before a key is read, and only regular files count.
      {"package-circuit, the proving key",
       tiny_circuit_keys() / proving_key,
       [=](const TinyProject& p) {
         lay_out_release(p);
         return Reading{p.artifacts() / proving_key, {"--dry-run", "package-circuit"}};
       },
       {{Standing::fifo, not_listed + "[\"" + proving_key + "\"]\n"},
        {Standing::device, not_listed + "[\"" + proving_key + "\"]\n"},
        {Standing::huge, "Error: proving key <file> is not whole: not a zkey file\n"},
        {Standing::many_sections, "Error: <file> lists 4294967295 sections; no zkey file has more than 64\n"}}},
      {"package-circuit, the verification key",
       {},
       [=](const TinyProject& p) {
         lay_out_release(p);
         return Reading{p.artifacts() / verification_key, {"--dry-run", "package-circuit"}};
       },
       {{Standing::fifo, not_listed + "[\"" + verification_key + "\"]\n"},
        {Standing::device, not_listed + "[\"" + verification_key + "\"]\n"},
        {Standing::huge, caused_by("verification key <file> is not whole", json_too_large)}}},
      {"setup --ptau", small_powers_of_tau(),
       [](const TinyProject& p) {
         const fs::path file = p.root() / "given.ptau";
         return Reading{file, {"setup", "--ptau", file.string()}};
       },
       ptau_reports},
      {"generate-key --ptau", small_powers_of_tau(),
       [](const TinyProject& p) {
         const fs::path file = p.root() / "given.ptau";
         return Reading{file, {"generate-key", "--ptau", file.string()}};
       },
       ptau_reports},
      {"generate-key, the constraint file",
       compiled_tiny_circuit() / "main_c.r1cs",
       [](const TinyProject& p) {
         p.install_compiled_circuit();
         fs::copy_file(small_powers_of_tau(), p.root() / "given.ptau");
         return Reading{p.compiled_circuit() / "main_c.r1cs", {"generate-key", "--ptau", "given.ptau"}};
       },
       {{Standing::fifo, "Error: constraint file <file> is not a regular file\n"},
        {Standing::device, "Error: constraint file <file> is not a regular file\n"},
        {Standing::huge, "Error: <file> is not a constraint file\n"},
        {Standing::many_sections, "Error: <file> lists 4294967295 sections; no r1cs file has more than 64\n"}}},
      {"setup's skip, the proving key", tiny_circuit_keys() / proving_key,
       [=](const TinyProject& p) {
         lay_out_finished_setup(p);
         return Reading{p.artifacts() / proving_key, finished_setup_args};
       },
       [&] {
         std::map<Standing, std::string> reports = key_place_refused;
         reports[Standing::many_sections] = "";
         return reports;
       }()},
      {"setup's skip, the verification key", {},
       [=](const TinyProject& p) {
         lay_out_finished_setup(p);
         return Reading{p.artifacts() / verification_key, finished_setup_args};
       },
       key_place_refused},
  };
}

// `text` with each "<file>" and "<artifacts>" in it replaced.
std::string with_paths(std::string text, const fs::path& file, const fs::path& artifacts) {
  for (const auto& [marker, path] : {std::pair<std::string, std::string>{"<file>", file.string()},
                                     std::pair<std::string, std::string>{"<artifacts>", artifacts.string()}}) {
    for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker, at + path.size())) {
      text.replace(at, marker.size(), path);
    }
  }
  return text;
}

// The error report alone. A key check that fails in package-circuit leaks a few bytes,
// which the sanitizers' build reports after it; that is not what these tests are about.
std::string error_report_of(const std::string& err) {
  const std::size_t leak_report = err.find("\n=================================================================\n");
  return leak_report == std::string::npos ? err : err.substr(0, leak_report);
}

ProgramOptions briefly() {
  ProgramOptions options;
  options.time_limit = run_time_limit;
  return options;
}

TEST(FileReads, WhateverStandsWhereAFileIsReadEndsTheRunAtOnce) {
  for (const Site& site : sites()) {
    for (const auto& [standing, report] : site.reports) {
      SCOPED_TRACE(site.name + ", " + name_of(standing));
      const TinyProject project;
      const Reading reading = site.lay_out(project);
      if (!place(standing, reading.file, site.real_snarkjs_file)) {
        ASSERT_EQ(standing, Standing::device) << std::strerror(errno);
        std::printf("note: no device can be made here (%s); %s is not tried with one\n", std::strerror(errno),
                    site.name.c_str());
        continue;
      }

      const ProgramRun run = project.run(reading.args, briefly());

      if (report.empty()) {
        EXPECT_EQ(run.exit_status, 0) << run.err;
        EXPECT_EQ(run.out.find("setup_status=\"skipped\""), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("prepared command program=\"circom\""), std::string::npos) << run.out;
      } else {
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(error_report_of(run.err), with_paths(report, reading.file, project.artifacts()));
        EXPECT_EQ(run.out, "");
      }
    }
  }
}

// The tree the setup rows above change is one that setup skips over as it is, so that
// what it does with the changed file is the file's doing.
TEST(FileReads, TheFinishedSetupIsSkippedOverAsItIs) {
  const TinyProject project;
  lay_out_finished_setup(project);
  const ProgramRun run = project.run(finished_setup_args, briefly());
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_NE(run.out.find("setup_status=\"skipped\""), std::string::npos) << run.out;
}

// Where a reader that waited for a writer would hold the run for ever, deaf to the ending
// signals: the tool is held on the point of opening the FIFO, sent SIGTERM there, and let
// go. It must not wait for a writer that never comes; the run ends by the signal.
TEST(FileReads, ASignalEndsARunThatAFifoWouldHaveHeld) {
  const std::vector<std::string> held_sites{"verify --proof", "verify --public", "verify --verification-key",
                                            "package-circuit --version-file", "setup's skip, the verification key"};
  for (const Site& site : sites()) {
    if (std::find(held_sites.begin(), held_sites.end(), site.name) == held_sites.end()) continue;
    SCOPED_TRACE(site.name);
    const TinyProject project;
    const Reading reading = site.lay_out(project);
    ASSERT_TRUE(place(Standing::fifo, reading.file, {}));
    ProgramOptions options = briefly();
    options.work_dir = project.root();
    options.env["PATH"] = toolchain_path();
    options.env["NO_COLOR"] = "1";
    const CallHold hold({.call = "open", .path = reading.file}, options);
    std::vector<std::string> argv{runner_binary().string()};
    argv.insert(argv.end(), reading.args.begin(), reading.args.end());
    StartedProgram tool(argv, options);
    ASSERT_TRUE(hold.wait_until_held());
    ::kill(tool.pid(), SIGTERM);
    hold.release();

    const ProgramRun run = tool.finish();

    EXPECT_EQ(run.exit_status, 128 + SIGTERM) << run.err;
    EXPECT_EQ(run.end_signal, SIGTERM);
    EXPECT_EQ(run.err, "");
  }
}

// A file of anything but one token is quoted by its first characters alone.
TEST(FileReads, AVersionFileIsQuotedByItsStartAlone) {
  const TinyProject project;
  lay_out_release(project);
  std::string tokens;
  for (int i = 0; i < 500; ++i) tokens += "1.2." + std::to_string(i) + "\n";
  write_file(project.root() / "circom" / "VERSION", tokens);

  const ProgramRun run = project.run({"--dry-run", "package-circuit"}, briefly());

  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err,
            "Error: circom/VERSION must contain a single version token of [0-9A-Za-z._-], got "
            "\"1.2.0\\n1.2.1\\n1.2.2\\n1.2.3\\n1.2.4\\n1.2.5\\n1.2.\"...\n");
}

}  // namespace
}  // namespace quarnel_testing
