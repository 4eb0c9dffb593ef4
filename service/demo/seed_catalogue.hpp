#pragma once

// The demo shop's catalogue as plain data, kept apart from the code that writes it.

#include <cstdint>
#include <span>
#include <string_view>

namespace quelmora::service::demo {

struct CategoryData {
  std::string_view name;
  std::string_view sku_prefix;
  bool tracks_stock;
  std::span<const std::string_view> brands;  // each unit item is offered by these brands
};

struct ItemData {
  std::string_view category;
  std::string_view name;
  std::int64_t reference_price;  // pesos; per kg for bulk items
  bool bulk;
};

struct VariantGroupData {
  std::string_view category;
  std::string_view name;
  std::string_view attribute;
  std::int64_t reference_price;
  std::span<const std::string_view> values;
};

std::span<const CategoryData> categories();
std::span<const ItemData> items();
std::span<const VariantGroupData> variant_groups();
// Deactivated products (reference_price is their last price).
std::span<const ItemData> archived_items();
std::span<const std::string_view> first_names();
std::span<const std::string_view> last_names();

}  // namespace quelmora::service::demo
