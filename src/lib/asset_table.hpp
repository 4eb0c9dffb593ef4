// Reading the embedded copy of the user interface.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "lib/asset_hash.hpp"

namespace quelmora {

// The table generated from the user interface build; each executable links one.
const AssetTable& embedded_assets();

// The file's bytes, decompressed on each call; nothing when the exact path is not in the table.
std::optional<std::string> read_asset(const AssetTable& table, std::string_view path);

// Throws std::runtime_error when the stored bytes do not decompress to the stored size.
std::string decompress_asset(const AssetEntry& entry);

}  // namespace quelmora
