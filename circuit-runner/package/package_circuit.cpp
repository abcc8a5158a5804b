#include "circuit-runner/package/package_circuit.hpp"

#include <chrono>
#include <system_error>
#include <vector>

#include "circuit-runner/package/archive_root.hpp"
#include "circuit-runner/package/directory_lock.hpp"
#include "circuit-runner/package/manifest.hpp"
#include "circuit-runner/package/release_files.hpp"
#include "circuit-runner/package/sha256_file.hpp"
#include "circuit-runner/package/source_commit.hpp"
#include "circuit-runner/package/version_file.hpp"
#include "circuit-runner/runner/command_spec.hpp"
#include "common/file_io.hpp"
#include "common/log.hpp"
#include "common/paths.hpp"
#include "common/text_forms.hpp"

namespace quarnel_circuit_runner::package {

namespace fs = std::filesystem;
namespace log = quarnel_common::log;
using quarnel_common::create_new_directory;
using quarnel_common::display_path;
using quarnel_common::fail;
using quarnel_common::fail_os;
using quarnel_common::remove_file_if_present;
using quarnel_common::Result;
using quarnel_common::write_new_file;
using quarnel_common::with_context;
using quarnel_common::write_whole_file;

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

Result<ReleasePlan> check_release(const quarnel_shared::ArtifactsLayout& layout, const fs::path& version_file,
                                  const fs::path& output) {
  ReleasePlan plan;
  plan.version = QUARNEL_TRY(read_version_token(version_file));
  plan.files = QUARNEL_TRY(release_file_list(layout.root));
  plan.ptau = QUARNEL_TRY(ptau_name(layout.setup));
  plan.output_dir = quarnel_common::make_absolute_or_dot(output);
  plan.archive_name = "circuit-v" + plan.version + ".tar.gz";
  plan.archive = plan.output_dir / plan.archive_name;
  plan.base_dir = QUARNEL_TRY(archive_base_directory(layout.root));
  return plan;
}

Result<CircuitManifest> build_manifest(const ReleasePlan& plan, const fs::path& artifacts_root,
                                       std::optional<std::string> given_commit, bool allow_dirty) {
  CircuitManifest manifest;
  manifest.circuit_version = plan.version;
  if (given_commit) {
    manifest.source_commit = std::move(*given_commit);
  } else {
    manifest.source_commit = QUARNEL_TRY(resolve_source_commit(allow_dirty));
  }
  for (auto [field, file] : {std::pair{&manifest.vk_sha256, "verifying/verification_key.json"},
                             std::pair{&manifest.zkey_sha256, "proving/main_final.zkey"},
                             std::pair{&manifest.r1cs_sha256, "circuits/main/main_c.r1cs"}}) {
    *field = QUARNEL_TRY(sha256_file(artifacts_root / file));
  }
  manifest.ptau = plan.ptau;
  manifest.created_at = rfc3339_utc_seconds(std::chrono::system_clock::now());
  return manifest;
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
  return write_new_file(staged_artifacts / "manifest.json", text);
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

// `tar` writes into the staging directory and the archive takes its name only once
// `tar` has succeeded, so a failed or killed `tar` never leaves a partial archive
// under that name. A checksum file left from an earlier run would sit beside an
// archive it no longer describes if `tar` failed, so it goes first.
Result<void> archive_into_place(const ReleasePlan& plan, const fs::path& checksum_file, const fs::path& staging_dir) {
  QUARNEL_TRY(with_context(remove_file_if_present(checksum_file), "failed to remove " + display_path(checksum_file)));
  const fs::path unfinished_archive = staging_dir / plan.archive_name;
  QUARNEL_TRY(run_tar(plan, unfinished_archive, staging_dir));
  std::error_code rename_error;
  fs::rename(unfinished_archive, plan.archive, rename_error);
  if (rename_error) return fail_os("failed to write " + display_path(plan.archive), rename_error.value());
  return {};
}

// Writes manifest.json, then the archive from the staged manifest copy; the staging
// directory goes afterwards, whatever the outcome.
Result<void> write_archive(const ReleasePlan& plan, const fs::path& checksum_file, const std::string& manifest) {
  const fs::path manifest_file = plan.output_dir / "manifest.json";
  QUARNEL_TRY(
      with_context(write_whole_file(manifest_file, manifest), "failed to write " + display_path(manifest_file)));
  const fs::path staging_dir = plan.output_dir / ".package-staging";
  QUARNEL_TRY(stage_manifest(staging_dir, manifest));
  const Result<void> archived = archive_into_place(plan, checksum_file, staging_dir);
  std::error_code ignored;
  fs::remove_all(staging_dir, ignored);
  return archived;
}

}  // namespace

Result<fs::path> package_circuit(const quarnel_shared::ArtifactsLayout& layout, const fs::path& version_file,
                                 const fs::path& output, std::optional<std::string> source_commit, bool allow_dirty,
                                 bool execute) {
  const ReleasePlan plan = QUARNEL_TRY(check_release(layout, version_file, output));

  if (!execute) {
    log::info("dry run - circuit release was not packaged",
              {log::text("version", plan.version), log::path("archive", plan.archive),
               log::rendered("files", quarnel_common::debug_text_list(plan.files))});
    return plan.archive;
  }

  const CircuitManifest manifest =
      QUARNEL_TRY(build_manifest(plan, layout.root, std::move(source_commit), allow_dirty));

  // Held until the checksum file, the last write, is done.
  const DirectoryLock output_lock = QUARNEL_TRY(claim_output_directory(plan.output_dir));
  const fs::path checksum_file = plan.output_dir / (plan.archive_name + ".sha256");
  QUARNEL_TRY(write_archive(plan, checksum_file, manifest_text(manifest)));

  const std::string archive_sha256 = QUARNEL_TRY(sha256_file(plan.archive));
  QUARNEL_TRY(with_context(write_whole_file(checksum_file, archive_sha256 + "  " + plan.archive_name + "\n"),
                           "failed to write " + display_path(checksum_file)));

  log::info("circuit release packaged",
            {log::display("version", manifest.circuit_version), log::display("source_commit", manifest.source_commit),
             log::display("vk_sha256", manifest.vk_sha256), log::path("archive", plan.archive),
             log::display("archive_sha256", archive_sha256)});
  return plan.archive;
}

}  // namespace quarnel_circuit_runner::package
