#include "circuit-runner/package/package_circuit.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string_view>
#include <system_error>
#include <vector>

#include "circuit-runner/artifacts_lock.hpp"
#include "circuit-runner/snark_files/key_files.hpp"
#include "circuit-runner/key_age.hpp"
#include "circuit-runner/package/archive_root.hpp"
#include "circuit-runner/package/manifest.hpp"
#include "circuit-runner/package/release_files.hpp"
#include "circuit-runner/package/sha256_file.hpp"
#include "circuit-runner/package/source_commit.hpp"
#include "circuit-runner/package/version_file.hpp"
#include "circuit-runner/runner/command_spec.hpp"
#include "common/directory_lock.hpp"
#include "common/file_io.hpp"
#include "common/staged_files.hpp"
#include "common/log.hpp"
#include "common/paths.hpp"
#include "common/text_forms.hpp"

namespace quarnel_circuit_runner::package {

namespace fs = std::filesystem;
namespace log = quarnel_common::log;
using quarnel_common::create_new_directory;
using quarnel_common::DirectoryLock;
using quarnel_common::display_path;
using quarnel_common::fail;
using quarnel_common::fail_os;
using quarnel_common::Result;
using quarnel_common::write_new_file;
using quarnel_common::with_context;

namespace {

// What the checks establish; all a dry run needs.
struct ReleasePlan {
  std::string version;
  std::vector<std::string> files;
  std::string ptau;
  fs::path output_dir;
  std::string archive_name;
  fs::path archive;
  fs::path base_dir;
};

// The release's keys must be whole, or a key cut short by a killed ceremony step would
// ship with the hash of its stump, and made for the release's circuit.
Result<void> check_release_keys(const quarnel_shared::CircuitWorkspace& workspace,
                                const quarnel_shared::ArtifactsLayout& layout, const std::string& ptau) {
  const fs::path proving_key = layout.proving / "main_final.zkey";
  const fs::path verification_key = layout.verifying / "verification_key.json";
  // Read before the pair is built: a return from inside its braces would leave the
  // members built so far undestroyed.
  const snark_files::ProvingKeyHeader proving = QUARNEL_TRY(snark_files::check_proving_key(proving_key));
  const snark_files::VerificationKeyHeader verifying =
      QUARNEL_TRY(snark_files::check_verification_key(verification_key));
  const snark_files::KeyPair keys{
      .proving_key = proving_key, .proving = proving, .verification_key = verification_key, .verifying = verifying};
  return require_keys_of_compiled_circuit(
      keys, layout.circuit_main_dir() / "main_c.r1cs",
      {.templates = workspace.templates, .artifacts = layout.root, .ptau = layout.setup / ptau});
}

// The files a release puts into the output directory.
struct OutputFiles {
  fs::path archive;
  fs::path manifest;
  fs::path checksum;
};

OutputFiles output_files(const ReleasePlan& plan) {
  return {.archive = plan.archive,
          .manifest = plan.output_dir / "manifest.json",
          .checksum = plan.output_dir / (plan.archive_name + ".sha256")};
}

Result<ReleasePlan> check_release(const quarnel_shared::CircuitWorkspace& workspace,
                                  const quarnel_shared::ArtifactsLayout& layout, const fs::path& version_file,
                                  const fs::path& output) {
  ReleasePlan plan;
  plan.version = QUARNEL_TRY(read_version_token(version_file));
  plan.files = QUARNEL_TRY(release_file_list(layout.root));
  plan.ptau = QUARNEL_TRY(ptau_name(layout.setup));
  QUARNEL_TRY(check_release_keys(workspace, layout, plan.ptau));
  plan.output_dir = quarnel_common::make_absolute_or_dot(output);
  plan.archive_name = "circuit-v" + plan.version + ".tar.gz";
  plan.archive = plan.output_dir / plan.archive_name;
  plan.base_dir = QUARNEL_TRY(archive_base_directory(layout.root));
  // Refused before anything is made: a release never replaces a FIFO or a device.
  const OutputFiles outputs = output_files(plan);
  for (const fs::path* file : {&outputs.archive, &outputs.manifest, &outputs.checksum}) {
    QUARNEL_TRY(quarnel_common::check_replaceable(*file));
  }
  return plan;
}

// What stat reports of a file, links followed: a write to the file or its replacement
// changes at least one of these.
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};
};

Result<FileStamp> stamp_of(const fs::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return fail_os("failed to read the status of " + display_path(path), errno);
  return FileStamp{status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
}

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool same_stamp(const FileStamp& a, const FileStamp& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size && same_time(a.modified, b.modified) &&
         same_time(a.changed, b.changed);
}

// A file whose hash the manifest holds, with its stamp from just before it was hashed.
struct HashedFile {
  fs::path path;
  FileStamp stamp;
};

struct HashedManifest {
  CircuitManifest manifest;
  std::vector<HashedFile> files;
};

Result<HashedManifest> build_manifest(const ReleasePlan& plan, const fs::path& artifacts_root,
                                      std::optional<std::string> given_commit, bool allow_dirty) {
  HashedManifest result;
  CircuitManifest& manifest = result.manifest;
  manifest.circuit_version = plan.version;
  if (given_commit) {
    manifest.source_commit = std::move(*given_commit);
  } else {
    manifest.source_commit = QUARNEL_TRY(resolve_source_commit(allow_dirty));
  }
  for (auto [field, file] : {std::pair{&manifest.vk_sha256, "verifying/verification_key.json"},
                             std::pair{&manifest.zkey_sha256, "proving/main_final.zkey"},
                             std::pair{&manifest.r1cs_sha256, "circuits/main/main_c.r1cs"}}) {
    const fs::path path = artifacts_root / file;
    // Taken before the hashing, so that a write while it reads shows as a change too.
    const FileStamp stamp = QUARNEL_TRY(stamp_of(path));
    *field = QUARNEL_TRY(sha256_file(path));
    result.files.push_back({path, stamp});
  }
  manifest.ptau = quarnel_common::display_form(plan.ptau);
  manifest.created_at = rfc3339_utc_seconds(std::chrono::system_clock::now());
  return result;
}

// The hashes were taken before `tar` read the files: one written in between (a key
// generated or copied beside this run) would go into the archive under a hash that is
// not its own.
Result<void> require_unchanged(const std::vector<HashedFile>& files) {
  for (const auto& [path, stamp] : files) {
    const Result<FileStamp> now = stamp_of(path);
    if (!now || !same_stamp(*now, stamp)) {
      return fail(display_path(path) +
                  " changed while the release was being packaged; package again once nothing writes to the artifacts");
    }
  }
  return {};
}

// Two runs writing into one output directory would mix their manifests, archives and
// checksum files, so a run holds the directory from before its first write there to
// its last.
Result<DirectoryLock> claim_output_directory(const fs::path& output_dir) {
  const std::string shown = display_path(output_dir);
  QUARNEL_TRY(
      with_context(quarnel_common::create_directory_chain(output_dir), "failed to create output directory " + shown));
  std::optional<DirectoryLock> lock =
      QUARNEL_TRY(with_context(DirectoryLock::try_acquire(output_dir), "failed to lock output directory " + shown));
  if (!lock) return fail("output directory " + shown + " is in use by another package-circuit run");
  return std::move(*lock);
}

// The copy of the manifest from which `tar` takes the member "artifacts/manifest.json".
// Whatever an interrupted run left at the staging path goes first, a link removed
// rather than followed, so the copy is a file this run made where it meant to.
Result<void> stage_manifest(const fs::path& staging_dir, const std::string& text) {
  std::error_code removal_error;
  fs::remove_all(staging_dir, removal_error);
  if (removal_error) return fail_os("failed to remove " + display_path(staging_dir), removal_error.value());
  const fs::path staged_artifacts = staging_dir / "artifacts";
  for (const fs::path& directory : {staging_dir, staged_artifacts}) {
    QUARNEL_TRY(with_context(create_new_directory(directory), "failed to create " + display_path(directory)));
  }
  const fs::path staged_manifest = staged_artifacts / "manifest.json";
  return with_context(write_new_file(staged_manifest, text), "failed to write " + display_path(staged_manifest));
}

Result<void> run_tar(const ReleasePlan& plan, const fs::path& archive_file, const fs::path& staging_dir) {
  runner::CommandSpec tar("tar", plan.base_dir);
  // A release file may be a link (a proving key kept on another disk); the archive
  // must hold the bytes the manifest vouches for, not the link.
  tar.arg("-czf").arg_path(archive_file).arg("--dereference").arg("-C").arg_path(plan.base_dir);
  for (const std::string& file : plan.files) tar.arg("artifacts/" + file);
  tar.arg("-C").arg_path(staging_dir).arg("artifacts/manifest.json");
  return tar.run(true);
}

// Gives a staged file the permissions that the output file it is to replace keeps.
Result<void> keep_permissions(const fs::path& staged, const fs::path& output_file) {
  const std::optional<mode_t> permissions = quarnel_common::permissions_to_keep(output_file);
  if (permissions && ::chmod(staged.c_str(), *permissions) != 0) {
    return fail_os("failed to write " + display_path(output_file), errno);
  }
  return {};
}

// A file of the output directory made in the staging directory under its final name,
// with the permissions that the file it is to replace keeps.
Result<void> stage_output_file(const fs::path& staging_dir, const fs::path& output_file, std::string_view content) {
  const fs::path staged = staging_dir / output_file.filename();
  QUARNEL_TRY(with_context(write_new_file(staged, content), "failed to write " + display_path(output_file)));
  return keep_permissions(staged, output_file);
}

// Makes the whole new release in the staging directory: the archive (`tar` writes it
// there, so a failed or killed `tar` leaves nothing under the archive's name), the
// manifest and the checksum file computed from that very archive. Returns the
// archive's SHA-256.
Result<std::string> stage_release(const ReleasePlan& plan, const fs::path& staging_dir, const HashedManifest& hashed,
                                  const OutputFiles& output) {
  const std::string text = manifest_text(hashed.manifest);
  QUARNEL_TRY(stage_manifest(staging_dir, text));
  const fs::path staged_archive = staging_dir / output.archive.filename();
  QUARNEL_TRY(run_tar(plan, staged_archive, staging_dir));
  if (!quarnel_common::holds_content(staged_archive)) return fail("tar did not write " + display_path(output.archive));
  QUARNEL_TRY(keep_permissions(staged_archive, output.archive));
  QUARNEL_TRY(require_unchanged(hashed.files));
  const std::string archive_sha256 = QUARNEL_TRY(sha256_file(staged_archive));
  QUARNEL_TRY(stage_output_file(staging_dir, output.manifest, text));
  QUARNEL_TRY(stage_output_file(staging_dir, output.checksum, archive_sha256 + "  " + plan.archive_name + "\n"));
  return archive_sha256;
}

// The archive goes first and the checksum file, which vouches for it, last, so the
// manifest and checksum never describe an archive that is not there yet; a link at an
// output's path is replaced, never followed.
Result<void> move_into_place(const fs::path& staging_dir, const OutputFiles& output) {
  quarnel_common::Publication release;
  for (const fs::path* output_file : {&output.archive, &output.manifest, &output.checksum}) {
    release.placements.push_back({.built = staging_dir / output_file->filename(), .place = *output_file});
  }
  return quarnel_common::publish_unless_interrupted(release);
}

// A failed run leaves the output directory as it found it: the staging directory goes
// whatever the outcome, and an output directory this run made goes too if it is
// still empty. Returns the archive's SHA-256.
Result<std::string> publish_release(const ReleasePlan& plan, const HashedManifest& hashed) {
  const bool output_existed = quarnel_common::path_exists(plan.output_dir);
  // Held until the last rename is done.
  const DirectoryLock output_lock = QUARNEL_TRY(claim_output_directory(plan.output_dir));
  const OutputFiles output = output_files(plan);
  const fs::path staging_dir = plan.output_dir / ".package-staging";
  Result<std::string> archive_sha256 = stage_release(plan, staging_dir, hashed, output);
  if (archive_sha256) {
    if (Result<void> moved = move_into_place(staging_dir, output); !moved) {
      archive_sha256 = std::unexpected(std::move(moved).error());
    }
  }
  std::error_code ignored;
  fs::remove_all(staging_dir, ignored);
  if (!archive_sha256 && !output_existed) fs::remove(plan.output_dir, ignored);
  return archive_sha256;
}

}  // namespace

Result<fs::path> package_circuit(const quarnel_shared::CircuitWorkspace& workspace,
                                 const quarnel_shared::ArtifactsLayout& layout, const fs::path& version_file,
                                 const fs::path& output, std::optional<std::string> source_commit, bool allow_dirty,
                                 bool execute) {
  // Held until the release is in place: the keys are read, hashed and archived.
  const std::optional<DirectoryLock> tree_lock = QUARNEL_TRY(hold_artifacts_for_reading(layout.root));
  const ReleasePlan plan = QUARNEL_TRY(check_release(workspace, layout, version_file, output));
  warn_if_key_predates_circuit(
      layout.proving / "main_final.zkey", layout.circuit_main_dir() / "main_c.r1cs",
      {.templates = workspace.templates, .artifacts = layout.root, .ptau = layout.setup / plan.ptau});

  if (!execute) {
    log::info("dry run - circuit release was not packaged",
              {log::text("version", plan.version), log::path("archive", plan.archive),
               log::rendered("files", quarnel_common::debug_text_list(plan.files))});
    return plan.archive;
  }

  const HashedManifest hashed = QUARNEL_TRY(build_manifest(plan, layout.root, std::move(source_commit), allow_dirty));
  const std::string archive_sha256 = QUARNEL_TRY(publish_release(plan, hashed));

  const CircuitManifest& manifest = hashed.manifest;
  log::info("circuit release packaged",
            {log::display("version", manifest.circuit_version), log::display("source_commit", manifest.source_commit),
             log::display("vk_sha256", manifest.vk_sha256), log::path("archive", plan.archive),
             log::display("archive_sha256", archive_sha256)});
  return plan.archive;
}

}  // namespace quarnel_circuit_runner::package
