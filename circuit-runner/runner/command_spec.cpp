#include "circuit-runner/runner/command_spec.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "circuit-runner/runner/node_heap.hpp"
#include "circuit-runner/runner/process.hpp"
#include "common/log.hpp"
#include "common/text_forms.hpp"

namespace quarnel_circuit_runner::runner {

namespace log = quarnel_common::log;
using quarnel_common::Result;
using quarnel_common::with_context;

namespace {

// snarkjs runs out of Node's default heap on circuits of our size. Only the bare
// name counts: a path ending in snarkjs is some other program's business.
Result<std::vector<EnvironmentVariable>> environment_changes_for(std::string_view program) {
  if (program != "snarkjs") return std::vector<EnvironmentVariable>{};
  const std::uint32_t heap_mb = QUARNEL_TRY(node_heap_megabytes());
  return std::vector<EnvironmentVariable>{
      EnvironmentVariable{"NODE_OPTIONS", "--max-old-space-size=" + std::to_string(heap_mb)}};
}

}  // namespace

CommandSpec::CommandSpec(std::string program_name, std::filesystem::path directory)
    : program(std::move(program_name)), work_dir(std::move(directory)) {}

CommandSpec& CommandSpec::arg(std::string value) {
  args.push_back(std::move(value));
  return *this;
}

CommandSpec& CommandSpec::arg_path(const std::filesystem::path& path) {
  args.push_back(path.native());
  return *this;
}

Result<void> CommandSpec::run(bool execute) const {
  log::info("prepared command", {log::rendered("program", quarnel_common::debug_os(program)),
                                 log::rendered("args", quarnel_common::debug_os_list(args)),
                                 log::path("work_dir", work_dir), log::flag("execute", execute)});
  if (!execute) return {};

  std::vector<EnvironmentVariable> environment = QUARNEL_TRY(environment_changes_for(program));
  const ChildProcess child{program, args, work_dir, std::move(environment)};
  const FinishedProcess finished = QUARNEL_TRY(
      with_context(run_to_completion(child), "failed to execute command: " + quarnel_common::debug_os(program)));
  if (!finished.succeeded) {
    return quarnel_common::fail("command failed: " + quarnel_common::debug_os(program) +
                                "\nstdout: " + quarnel_common::display_form(finished.out) +
                                "\nstderr: " + quarnel_common::display_form(finished.err));
  }
  if (!finished.out.empty()) log::info("", {log::display("stdout", finished.out)});
  if (!finished.err.empty()) log::warn("", {log::display("stderr", finished.err)});
  return {};
}

Result<std::string> ensure_binary(const std::string& name) {
  const std::string which_args[] = {name};
  const ChildProcess which{"which", which_args, std::nullopt, {}};
  const FinishedProcess finished =
      QUARNEL_TRY(with_context(run_to_completion(which), "unable to locate command: " + name));
  if (!finished.succeeded) return quarnel_common::fail("command `" + name + "` not found; ensure it is in PATH");
  const std::string output = quarnel_common::display_form(finished.out);
  std::string located(quarnel_common::trim_unicode_whitespace(output));
  log::debug("command located", {log::text("command", name), log::display("path", located)});
  return located;
}

}  // namespace quarnel_circuit_runner::runner
