#pragma once

#include <filesystem>

#include "common/error.hpp"

namespace quarnel_shared {

// The artifacts tree: the root made absolute and the four directories below it.
struct ArtifactsLayout {
  std::filesystem::path root;
  std::filesystem::path setup;
  std::filesystem::path proving;
  std::filesystem::path verifying;
  std::filesystem::path circuits;

  // Makes `root` absolute and joins the four names to it; touches no file.
  explicit ArtifactsLayout(const std::filesystem::path& root);

  // Creates the missing directories among root, setup, proving, verifying, circuits.
  quarnel_common::Result<void> ensure() const;

  // circuits/"main": the directory of the compiled circuit.
  std::filesystem::path circuit_main_dir() const;
};

// The circuit workspace: its root, the templates directory (given on its own) and
// the root's inputs and outputs.
struct CircuitWorkspace {
  std::filesystem::path root;
  std::filesystem::path templates;
  std::filesystem::path inputs;
  std::filesystem::path outputs;

  // Makes both paths absolute, each on its own; touches no file.
  static CircuitWorkspace with_templates(const std::filesystem::path& root, const std::filesystem::path& templates);

  // Creates the missing directories among root, inputs and outputs; never templates.
  quarnel_common::Result<void> ensure() const;
};

}  // namespace quarnel_shared
