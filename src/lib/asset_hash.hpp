// The hash behind the embedded asset table. The generator and the lookup share it, and the
// generated table checks itself with it while it compiles.
#pragma once

#include <cstdint>
#include <string_view>

namespace quelmora {

constexpr std::uint64_t asset_hash(std::string_view key, std::uint64_t seed) {
  std::uint64_t h = 0xcbf29ce484222325ULL ^ (seed * 0x9e3779b97f4a7c15ULL);
  for (const char c : key) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  // FNV alone spreads short, similar paths poorly over few slots; a final mix fixes that.
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

struct AssetEntry {
  std::string_view path;
  const unsigned char* compressed;
  std::size_t compressed_size;
  std::size_t size;  // once decompressed
};

// Hash and displace: the first hash picks a bucket, the bucket's seed places the key in its own slot.
struct AssetTable {
  const AssetEntry* slots;
  std::size_t slot_count;
  const std::uint32_t* seeds;
  std::size_t bucket_count;

  constexpr std::size_t slot_of(std::string_view path) const {
    if (slot_count == 0) return 0;
    const auto seed = seeds[asset_hash(path, 0) % bucket_count];
    return static_cast<std::size_t>(asset_hash(path, seed) % slot_count);
  }

  constexpr const AssetEntry* find(std::string_view path) const {
    if (slot_count == 0) return nullptr;
    const AssetEntry& entry = slots[slot_of(path)];
    return entry.path == path ? &entry : nullptr;
  }

  // True when every stored path lands in its own slot: the table is a perfect hash of its paths.
  constexpr bool is_perfect() const {
    for (std::size_t i = 0; i < slot_count; ++i) {
      if (slot_of(slots[i].path) != i) return false;
    }
    return true;
  }
};

}  // namespace quelmora
