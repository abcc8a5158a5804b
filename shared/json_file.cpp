#include "shared/json_file.hpp"

#include <string>

#include "common/file_io.hpp"
#include "common/paths.hpp"
#include "common/text_forms.hpp"

namespace quarnel_shared {

namespace fs = std::filesystem;
using quarnel_common::Result;

Result<void> write_json_file(const fs::path& path, const nlohmann::ordered_json& document) {
  const fs::path directory = path.parent_path();
  if (auto created = quarnel_common::create_directory_chain(directory); !created) {
    return quarnel_common::with_context(std::move(created),
                                        "failed to create directory: " + quarnel_common::display_path(directory));
  }

  std::string text;
  try {
    text = document.dump(2);
  } catch (const nlohmann::ordered_json::exception& error) {
    return quarnel_common::fail(error.what());
  }

  return quarnel_common::with_context(quarnel_common::replace_file(path, text),
                                      "failed to write file: " + quarnel_common::display_path(path));
}

}  // namespace quarnel_shared
