#pragma once

#include <filesystem>

#include "shared/layouts.hpp"

namespace quarnel_circuit_runner::commands {

// Where the compiled circuit and the key ceremony keep their files in the artifacts tree.
struct CeremonyFiles {
  std::filesystem::path circuit_dir;       // circuits/main
  std::filesystem::path constraints;       // circuits/main/main_c.r1cs
  std::filesystem::path witness_generator; // circuits/main/main_c_cpp/main_c
  std::filesystem::path initial_key;       // proving/main_0000.zkey, removed after the ceremony
  std::filesystem::path contributed_key;   // proving/main_0001.zkey
  std::filesystem::path final_key;         // proving/main_final.zkey
  std::filesystem::path verification_key;  // verifying/verification_key.json
};

// The keys a ceremony leaves for proving and verifying.
struct SetupKeys {
  std::filesystem::path proving_key;
  std::filesystem::path verification_key;
};

inline CeremonyFiles ceremony_files(const quarnel_shared::ArtifactsLayout& layout) {
  const std::filesystem::path circuit_dir = layout.circuit_main_dir();
  return CeremonyFiles{
      .circuit_dir = circuit_dir,
      .constraints = circuit_dir / "main_c.r1cs",
      .witness_generator = circuit_dir / "main_c_cpp" / "main_c",
      .initial_key = layout.proving / "main_0000.zkey",
      .contributed_key = layout.proving / "main_0001.zkey",
      .final_key = layout.proving / "main_final.zkey",
      .verification_key = layout.verifying / "verification_key.json",
  };
}

}  // namespace quarnel_circuit_runner::commands
