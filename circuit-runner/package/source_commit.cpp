#include "circuit-runner/package/source_commit.hpp"

#include <array>
#include <span>
#include <string_view>

#include <fmt/format.h>

#include "circuit-runner/runner/process.hpp"
#include "common/log.hpp"
#include "common/text_forms.hpp"

namespace quarnel_circuit_runner::package {

namespace {

using quarnel_common::Result;

// Runs one `git` query in the current directory. The queries only read, so they are
// neither announced nor skipped like the commands of the command runner.
Result<runner::FinishedProcess> run_git(std::span<const std::string> args, std::string_view shown) {
  runner::FinishedProcess finished = QUARNEL_TRY(quarnel_common::with_context(
      runner::run_to_completion(runner::ChildProcess{"git", args, std::nullopt, {}}),
      fmt::format("failed to run `{}`", shown)));
  if (!finished.succeeded) {
    const std::string err = quarnel_common::display_form(finished.err);
    return quarnel_common::fail(fmt::format("`{}` failed: {}", shown, quarnel_common::trim_unicode_whitespace(err)));
  }
  return finished;
}

}  // namespace

Result<std::string> resolve_source_commit(bool allow_dirty) {
  static const std::array<std::string, 2> rev_parse{"rev-parse", "HEAD"};
  static const std::array<std::string, 2> status{"status", "--porcelain"};

  const runner::FinishedProcess head = QUARNEL_TRY(run_git(rev_parse, "git rev-parse HEAD"));
  std::string commit(quarnel_common::trim_unicode_whitespace(quarnel_common::display_form(head.out)));

  // A failing status query says nothing about the tree, so it cannot count as clean.
  const runner::FinishedProcess changes = QUARNEL_TRY(run_git(status, "git status --porcelain"));
  if (changes.out.empty()) return commit;

  if (!allow_dirty) {
    return quarnel_common::fail(
        "working tree is dirty; the manifest's source_commit must describe the packaged source \u2014 commit your "
        "changes or pass --allow-dirty");
  }
  quarnel_common::log::warn("packaging from a dirty working tree; source_commit " + commit +
                            " does not fully describe the packaged source");
  return commit;
}

}  // namespace quarnel_circuit_runner::package
