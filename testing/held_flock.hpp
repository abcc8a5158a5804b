#pragma once

#include <filesystem>

// The test process holding a flock on a directory while the object lives, as another
// run of the tool holds an artifacts tree: LOCK_EX as a writer, LOCK_SH as a reader.
namespace quarnel_testing {

class HeldFlock {
 public:
  // Throws when the directory cannot be opened or locked at once.
  HeldFlock(const std::filesystem::path& directory, int operation);
  ~HeldFlock();
  HeldFlock(const HeldFlock&) = delete;
  HeldFlock& operator=(const HeldFlock&) = delete;

 private:
  int descriptor_;
};

}  // namespace quarnel_testing
