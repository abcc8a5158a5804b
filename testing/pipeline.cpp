#include "testing/pipeline.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <stdexcept>

#include "common/file_descriptor.hpp"

namespace quarnel_testing {

namespace fs = std::filesystem;

namespace {

// An exclusive flock held for the object's lifetime; the kernel drops it if the
// test process dies, so a crashed build never blocks later runs.
class FileLock {
 public:
  explicit FileLock(const fs::path& path) {
    auto opened = quarnel_common::FileDescriptor::open(path, O_RDWR | O_CREAT, 0644);
    if (!opened) throw std::runtime_error("cannot open lock file " + path.string());
    file_ = std::move(*opened);
    while (::flock(file_.get(), LOCK_EX) != 0) {
      if (errno != EINTR) throw std::runtime_error("cannot lock " + path.string());
    }
  }

 private:
  quarnel_common::FileDescriptor file_;
};

bool is_up_to_date(const fs::path& stamp, const std::vector<fs::path>& inputs) {
  std::error_code missing;
  const auto built = fs::last_write_time(stamp, missing);
  if (missing) return false;
  for (const auto& input : inputs) {
    if (fs::last_write_time(input) > built) return false;
  }
  return true;
}

}  // namespace

fs::path tiny_circuit_templates() { return source_dir() / "testing" / "tiny_circuit" / "templates"; }

TinyProject::TinyProject() {
  fs::create_directories(templates());
  fs::copy_file(tiny_circuit_templates() / "main.circom", templates() / "main.circom");
}

ProgramRun TinyProject::run(const std::vector<std::string>& args, ProgramOptions options) const {
  options.work_dir = root();
  options.env.try_emplace("PATH", toolchain_path());
  return run_runner(args, std::move(options));
}

void TinyProject::install_compiled_circuit() const {
  fs::create_directories(compiled_circuit().parent_path());
  fs::copy(compiled_tiny_circuit(), compiled_circuit(), fs::copy_options::recursive);
}

fs::path cached_directory(const std::string& name, const std::vector<fs::path>& inputs,
                          const std::function<void(const fs::path&)>& build) {
  const fs::path cache_root = fs::path(QUARNEL_BINARY_DIR) / "pipeline-cache";
  fs::create_directories(cache_root);
  const fs::path directory = cache_root / name;
  const fs::path stamp = cache_root / (name + ".complete");

  FileLock lock(cache_root / (name + ".lock"));
  if (is_up_to_date(stamp, inputs)) return directory;
  fs::remove(stamp);
  fs::remove_all(directory);
  fs::create_directories(directory);
  build(directory);
  write_file(stamp, "");
  return directory;
}

fs::path compiled_tiny_circuit() {
  const std::vector<fs::path> inputs{tiny_circuit_templates() / "main.circom",
                                     source_dir() / "toolchain" / "package-lock.json"};
  return cached_directory("tiny-compiled", inputs, [](const fs::path& output) {
    TinyProject project;
    auto run = project.run({"compile", "--output", output.string()});
    if (run.exit_status != 0) {
      throw std::runtime_error("compiling the tiny circuit failed:\n" + run.out + run.err);
    }
  });
}

}  // namespace quarnel_testing
