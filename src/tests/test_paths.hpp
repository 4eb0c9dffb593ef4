#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "lib/asset_hash.hpp"

namespace quelmora::testing {

// The small folder the test tables are generated from.
inline std::filesystem::path fixture_folder() { return QUELMORA_FIXTURE_ASSETS; }
// The user interface build that the host embeds.
inline std::filesystem::path ui_dist_folder() { return QUELMORA_UI_DIST_DIR; }

const AssetTable& fixture_assets();

inline std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file under `root`, keyed by its request path ("/fonts/x.ttf").
inline std::map<std::string, std::string> files_under(const std::filesystem::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
    if (item.is_regular_file()) {
      files["/" + std::filesystem::relative(item.path(), root).generic_string()] = read_bytes(item.path());
    }
  }
  return files;
}

}  // namespace quelmora::testing
