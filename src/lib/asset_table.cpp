/*
 * Finds an embedded asset by path in the hash table and Brotli-decompresses it into a string of
 * exactly its recorded size.
 */
#include "lib/asset_table.hpp"

#include <brotli/decode.h>

#include <stdexcept>

namespace quelmora {

std::string decompress_asset(const AssetEntry& entry) {
  std::string out(entry.size, '\0');
  std::size_t decoded = entry.size;
  const auto result = BrotliDecoderDecompress(entry.compressed_size, entry.compressed, &decoded,
                                              reinterpret_cast<std::uint8_t*>(out.data()));
  // A decoder failure or a decoded size other than the recorded one throws, so a partial file is
  // never returned.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != entry.size) {
    throw std::runtime_error("embedded file is damaged: " + std::string(entry.path));
  }
  return out;
}

std::optional<std::string> read_asset(const AssetTable& table, std::string_view path) {
  const AssetEntry* entry = table.find(path);
  if (entry == nullptr) return std::nullopt;
  return decompress_asset(*entry);
}

}  // namespace quelmora
