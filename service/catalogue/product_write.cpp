/*
 * Validates a product's JSON body and writes the accepted changes to the products table and its
 * related tables, for both create and update. BodyReader walks the body once, puts every field
 * error into BodyFields and collects the accepted values in a ProductChanges, where an empty
 * member means the field was not sent and stays as it is. create_product and update_product each
 * open a Transaction, check the SKU, then call apply_changes, which writes codes, columns,
 * categories, supplier and selling rules, and writes per-branch stock last. A stock count is
 * written through apply_stock_change only if the stored count still equals the one the form opened
 * with; otherwise a 409 is thrown before tx.commit().
 */
#include "catalogue/product_write.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <variant>

#include <fmt/format.h>

#include "catalogue/product_record.hpp"
#include "common/checked_numbers.hpp"
#include "common/clock.hpp"
#include "common/ean13.hpp"
#include "common/plain_text.hpp"
#include "http/json_body.hpp"
#include "stock/stock_ledger.hpp"

namespace quelmora::service {

namespace {

using Value = std::variant<std::nullptr_t, std::int64_t, double, std::string>;

// Text limits in characters as counted by letters(), not bytes; kMaxCodeChars bounds both the SKU
// and the barcode.
constexpr std::size_t kMaxCodeChars = 64;
constexpr std::size_t kMaxNameChars = 200;
constexpr std::size_t kMaxTextChars = 5000;
constexpr std::size_t kMaxCategoryChars = 120;
// Item counts for lists and objects; a longer list is rejected whole rather than cut short.
constexpr std::size_t kMaxCategories = 20;
constexpr std::size_t kMaxAttributes = 50;
constexpr std::size_t kMaxGalleryUrls = 20;
// Far beyond any shelf, far from overflow when a shop's stock is added up in thousandths.
constexpr double kMaxStock = 1'000'000'000;
// Units for measurement_unit, compared case-sensitively: lowercase "l" is accepted here, while
// sale_unit takes "L" and has no "un".
constexpr std::array kMeasurementUnits{"g", "kg", "mg", "ml", "l", "cm", "m", "mm", "un"};
constexpr std::array kBulkUnits{"g", "kg", "mg", "ml", "L", "cm", "m"};

// Exact, case-sensitive match against a fixed list of units, so "KG" is rejected.
template <std::size_t N>
bool one_of(const std::array<const char*, N>& choices, const std::string& value) {
  return std::any_of(choices.begin(), choices.end(), [&](const char* c) { return value == c; });
}

// One category chosen in the form; read_categories lets a non-empty list through only with exactly
// one primary.
struct CategoryChoice {
  std::string name;
  bool is_primary;
};

// Keeps the raw JSON values, because turning them into stored units depends on the sale mode,
// which is only settled in apply_changes; index is the item's position in the request and is used
// for error locations.
struct StockEntry {
  std::int64_t branch_id;
  json quantity;           // null when absent
  json previous_quantity;  // null when absent
  json reorder_point;      // null = no alert
  // Tells "sent as null" (clear the alert) apart from "not sent" (leave it), since both leave
  // reorder_point null.
  bool has_reorder_point;
  std::size_t index;
};

// A std::nullopt member means the field was not sent. Plain product columns go into columns and
// are written one by one; the other members need checks, other tables or the current row first.
struct ProductChanges {
  std::vector<std::pair<const char*, Value>> columns;  // names from this file only
  std::optional<std::vector<CategoryChoice>> categories;
  std::optional<std::vector<StockEntry>> stocks;
  std::optional<bool> is_active;
  std::optional<std::string> sku;
  bool barcode_sent = false;
  // barcode_sent set with an empty barcode makes apply_barcode store the generated internal code.
  std::optional<std::string> barcode;  // nothing when sent as null or empty: the internal code
  std::optional<std::string> sale_mode;
  std::optional<std::string> sale_unit;
  std::optional<bool> tracks_stock;
  std::optional<bool> made_to_order;
  std::optional<std::string> image_url;
  // Set when image_url was sent in any form, including null, so that apply_changes can clear
  // image_added_by_cashier.
  bool image_sent = false;

  void set(const char* column, Value value) { columns.emplace_back(column, std::move(value)); }
};

bool is_photo_address(const std::string& url) {
  return url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0 || url.rfind("/api/uploads/", 0) == 0;
}

// Holds a reference to the body, so the body must outlive the reader. creating_ makes name and sku
// required, sets price to 0 when it is missing, skips is_active and lets stock quantities come
// without previous_quantity.
class BodyReader {
 public:
  BodyReader(const json& body, bool creating) : body_(body), fields_(body), creating_(creating) {}

  bool has(const char* name) const { return body_.contains(name); }

  // A text, trimmed; blank and null are "no value". Absent: nothing to change.
  std::optional<std::optional<std::string>> text(const char* name, std::size_t max_letters) {
    // Three results: outer nullopt means absent or rejected, with the error already recorded; an
    // inner nullopt means null or blank; otherwise the trimmed text. For example "  " gives an
    // inner nullopt and " Té " gives "Té".
    if (!has(name)) return std::nullopt;
    const json& v = body_.at(name);
    if (v.is_null()) return std::optional<std::string>();
    if (!v.is_string()) {
      fields_.add_error(name, "Debe ser un texto.");
      return std::nullopt;
    }
    std::string t = trimmed(v.get<std::string>());
    // The length is measured after trimming, so surrounding spaces never count toward the limit.
    if (letters(t) > max_letters) {
      fields_.add_error(name, fmt::format("Puede tener hasta {} caracteres.", max_letters));
      return std::nullopt;
    }
    if (t.empty()) return std::optional<std::string>();
    return std::optional<std::string>(std::move(t));
  }

  void nullable_text(ProductChanges& c, const char* name, const char* column, std::size_t max_letters) {
    // A blank or null value writes NULL to the column; an absent or rejected one writes nothing.
    if (auto t = text(name, max_letters)) c.set(column, *t ? Value(**t) : Value(nullptr));
  }

  std::optional<bool> flag(const char* name) {
    // Null is read as "not sent", so a flag can never be cleared, only set to true or false.
    if (!has(name) || body_.at(name).is_null()) return std::nullopt;
    if (!body_.at(name).is_boolean()) {
      fields_.add_error(name, "Debe ser verdadero o falso.");
      return std::nullopt;
    }
    return body_.at(name).get<bool>();
  }

  void flag_column(ProductChanges& c, const char* name, const char* column) {
    // Stored as the integer 0 or 1.
    if (const auto f = flag(name)) c.set(column, static_cast<std::int64_t>(*f ? 1 : 0));
  }

  // Every reader runs even after an error, so fields_.check() is called only once all field errors
  // are collected. The result is then applied by apply_changes, together with this reader's
  // supplier fields.
  ProductChanges read() {
    ProductChanges c;
    read_codes(c);
    // On update, a sent blank or null name is an error and an absent one leaves the name alone. A
    // wrongly typed name already got its error from text(), and because has("name") is true the
    // second branch adds no duplicate.
    if (auto name = text("name", kMaxNameChars)) {
      if (!*name) fields_.add_error("name", "Escribe el nombre del producto.");
      else c.set("name", **name);
    } else if (creating_ && !has("name")) {
      fields_.add_error("name", "Escribe el nombre del producto.");
    }
    nullable_text(c, "description", "description", kMaxTextChars);
    nullable_text(c, "brand", "brand", kMaxNameChars);
    nullable_text(c, "size", "size", kMaxNameChars);
    nullable_text(c, "public_name", "public_name", kMaxNameChars);
    nullable_text(c, "public_description", "public_description", kMaxTextChars);
    read_photo(c, "image_url", "image_url");
    read_photo(c, "public_image_url", "public_image_url");
    if (const auto cost = fields_.optional_pesos("cost", 0, "El costo debe ser un número ≥ 0.")) c.set("cost", *cost);
    if (const auto price = fields_.optional_pesos("price", 0, "El precio debe ser un número ≥ 0.")) {
      c.set("price", *price);
    } else if (creating_ && (!has("price") || body_.at("price").is_null())) {
      c.set("price", std::int64_t{0});
    }
    read_measure(c);
    read_selling(c);
    read_categories(c);
    read_attributes(c);
    read_gallery(c);
    read_supplier(c);
    read_stocks(c);
    flag_column(c, "is_featured", "is_featured");
    flag_column(c, "is_addon", "is_addon");
    flag_column(c, "storefront_visible", "storefront_visible");
    flag_column(c, "public_show_price", "public_show_price");
    // Only updates can change is_active; a create ignores the field.
    if (!creating_) c.is_active = flag("is_active");
    fields_.check();
    return c;
  }

  // Public so that apply_supplier can read it. 0 means clear the supplier, and the value stays
  // nullopt when the id was rejected.
  std::optional<std::int64_t> supplier_id;  // 0 = none
  bool supplier_sent = false;

 private:
  void read_codes(ProductChanges& c) {
    if (auto sku = text("sku", kMaxCodeChars)) {
      if (!*sku) fields_.add_error("sku", "Escribe el SKU del producto.");
      else c.sku = **sku;
    } else if (creating_ && !has("sku")) {
      fields_.add_error("sku", "Escribe el SKU del producto.");
    }
    // A null or blank barcode still counts as sent, with no value, which asks for the internal
    // code.
    if (auto barcode = text("barcode", kMaxCodeChars)) {
      c.barcode_sent = true;
      c.barcode = *barcode;
    }
  }

  void read_photo(ProductChanges& c, const char* name, const char* column) {
    // Photo addresses have their own 2000-character limit; blank or null clears the column.
    auto url = text(name, 2000);
    if (!url) return;
    if (*url && !is_photo_address(**url)) {
      fields_.add_error(name, "La foto debe ser una dirección web (https://…) o una foto subida.");
      return;
    }
    // Only the main photo is copied into image_sent and image_url, because only it carries the
    // cashier flag.
    if (std::string_view(column) == "image_url") {
      c.image_sent = true;
      c.image_url = *url;
    }
    c.set(column, *url ? Value(**url) : Value(nullptr));
  }

  void read_measure(ProductChanges& c) {
    if (has("measurement_value")) {
      const json& v = body_.at("measurement_value");
      // An empty string is accepted as "clear", as well as null; other values must be a number
      // from 0 to 1e9.
      if (v.is_null() || (v.is_string() && trimmed(v.get<std::string>()).empty())) {
        c.set("measurement_value", nullptr);
      } else if (const auto n = bounded_number(v, 0, 1e9)) {
        c.set("measurement_value", *n);
      } else {
        fields_.add_error("measurement_value", "La medida debe ser un número ≥ 0.");
      }
    }
    if (auto unit = text("measurement_unit", 8)) {
      if (*unit && !one_of(kMeasurementUnits, **unit)) {
        fields_.add_error("measurement_unit", "La unidad debe ser g, kg, mg, ml, l, cm, m, mm o un.");
      } else {
        c.set("measurement_unit", *unit ? Value(**unit) : Value(nullptr));
      }
    }
  }

  void read_selling(ProductChanges& c) {
    if (auto mode = text("sale_mode", 8)) {
      // sale_mode cannot be cleared: null or blank is an error, not NULL.
      if (!*mode || (**mode != "unit" && **mode != "bulk")) {
        fields_.add_error("sale_mode", "La forma de venta debe ser unit o bulk.");
      } else {
        c.sale_mode = **mode;
      }
    }
    if (auto unit = text("sale_unit", 8)) {
      // A null or blank sale_unit is ignored without an error, so it neither clears nor changes
      // the stored unit.
      if (*unit && !one_of(kBulkUnits, **unit)) {
        fields_.add_error("sale_unit", "La unidad de venta debe ser g, kg, mg, ml, L, cm o m.");
      } else if (*unit) {
        c.sale_unit = **unit;
      }
    }
    c.tracks_stock = flag("tracks_stock");
    c.made_to_order = flag("made_to_order");
    if (has("max_per_order")) {
      const json& v = body_.at("max_per_order");
      if (v.is_null()) {
        c.set("max_per_order", nullptr);
      } else if (const auto n = whole_number(v, 0, kMaxLineQuantity)) {
        // 0 is how a cleared field travels: no limit.
        c.set("max_per_order", *n == 0 ? Value(nullptr) : Value(*n));
      } else {
        fields_.add_error("max_per_order", "El máximo por pedido debe ser un número entero de 1 o más.");
      }
    }
  }

  void read_categories(ProductChanges& c) {
    // A categories list takes precedence, and "category" is then not read. An empty list is kept
    // as an empty choice, which removes every category.
    if (has("categories") && !body_.at("categories").is_null()) {
      const json& list = body_.at("categories");
      if (!list.is_array() || list.size() > kMaxCategories) {
        fields_.add_error("categories", "Debe ser una lista de hasta 20 categorías.");
        return;
      }
      std::vector<CategoryChoice> chosen;
      std::set<std::string> seen;
      for (std::size_t i = 0; i < list.size(); ++i) {
        const json& item = list[i];
        if (!item.is_object() || !item.contains("name") || !item["name"].is_string()) {
          fields_.add_error(json{"body", "categories", i, "name"}, "Indica el nombre de la categoría.");
          continue;
        }
        std::string name = trimmed(item["name"].get<std::string>());
        // Blank names are dropped without an error.
        if (name.empty()) continue;
        if (letters(name) > kMaxCategoryChars) {
          fields_.add_error(json{"body", "categories", i, "name"}, "Puede tener hasta 120 caracteres.");
          continue;
        }
        const bool primary = item.value("is_primary", false) == true;
        // A repeated name is dropped even if this copy is the one marked primary. For example
        // [{"A"}, {"A", primary}] keeps only the non-primary "A", so primaries is 0 and the list
        // is rejected.
        if (!seen.insert(name).second) continue;
        chosen.push_back({std::move(name), primary});
      }
      const auto primaries = std::count_if(chosen.begin(), chosen.end(), [](const auto& x) { return x.is_primary; });
      if (!chosen.empty() && primaries != 1) {
        fields_.add_error("categories", "Marca exactamente una categoría como principal (con la estrella).");
        return;
      }
      c.categories = std::move(chosen);
      return;
    }
    // Only the primary category sent: it becomes the product's one category.
    if (auto name = text("category", kMaxCategoryChars)) {
      std::vector<CategoryChoice> chosen;
      // A null or blank category gives an empty list, which removes all the product's categories.
      if (*name) chosen.push_back({**name, true});
      c.categories = std::move(chosen);
    }
  }

  void read_attributes(ProductChanges& c) {
    if (!has("attributes")) return;
    const json& v = body_.at("attributes");
    if (v.is_null()) {
      c.set("attributes", nullptr);
      return;
    }
    if (!v.is_object() || v.size() > kMaxAttributes) {
      fields_.add_error("attributes", "Debe ser una lista de hasta 50 atributos con su valor.");
      return;
    }
    // Keys are trimmed and lower-cased by fold_keys, and pairs whose key or value is blank are
    // dropped. Two keys that fold to the same text keep the value seen last, and the result is
    // stored as JSON text, or NULL when nothing is kept.
    json kept = json::object();
    for (const auto& [key, value] : v.items()) {
      std::string k = fold_keys(trimmed(key));
      if (!value.is_string()) {
        // Error locations use the key as sent, before trimming and folding.
        fields_.add_error(json{"body", "attributes", key}, "El valor del atributo debe ser un texto.");
        continue;
      }
      std::string val = trimmed(value.get<std::string>());
      if (k.empty() || val.empty()) continue;
      if (letters(k) > kMaxNameChars || letters(val) > kMaxNameChars) {
        fields_.add_error(json{"body", "attributes", key}, "Cada atributo puede tener hasta 200 caracteres.");
        continue;
      }
      kept[k] = val;
    }
    c.set("attributes", kept.empty() ? Value(nullptr) : Value(kept.dump()));
  }

  // Lower-cases ASCII letters and the two-byte UTF-8 capitals that start with 0xC3. For example
  // "Ñ" (C3 91) becomes C3 B1, "ñ"; the pair C3 97 is left unchanged.
  static std::string fold_keys(std::string key) {
    for (auto& ch : key) {
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    // Accented capitals are two bytes in UTF-8; Á..Þ become á..þ.
    for (std::size_t i = 0; i + 1 < key.size(); ++i) {
      const auto a = static_cast<unsigned char>(key[i]);
      const auto b = static_cast<unsigned char>(key[i + 1]);
      // 0xC3 cannot be a continuation byte, so a match always starts a character and never splits
      // one.
      if (a == 0xC3 && b >= 0x80 && b <= 0x9E && b != 0x97) key[i + 1] = static_cast<char>(b + 0x20);
    }
    return key;
  }

  void read_gallery(ProductChanges& c) {
    if (!has("public_gallery_urls")) return;
    const json& v = body_.at("public_gallery_urls");
    if (v.is_null()) {
      c.set("public_gallery_urls", nullptr);
      return;
    }
    if (!v.is_array() || v.size() > kMaxGalleryUrls) {
      fields_.add_error("public_gallery_urls", "Debe ser una lista de hasta 20 fotos.");
      return;
    }
    // Unlike attributes, an empty array is stored as "[]" rather than NULL; each bad entry is
    // reported by its index.
    json kept = json::array();
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (!v[i].is_string() || !is_photo_address(trimmed(v[i].get<std::string>()))) {
        fields_.add_error(json{"body", "public_gallery_urls", i},
                          "La foto debe ser una dirección web (https://…) o una foto subida.");
        continue;
      }
      kept.push_back(trimmed(v[i].get<std::string>()));
    }
    c.set("public_gallery_urls", kept.dump());
  }

  void read_supplier(ProductChanges&) {
    // Only records the value; apply_supplier checks that the supplier belongs to the company and
    // writes it. Null and 0 both mean clear.
    if (!has("supplier_id")) return;
    supplier_sent = true;
    const json& v = body_.at("supplier_id");
    if (v.is_null()) {
      supplier_id = 0;
      return;
    }
    if (const auto id = whole_number(v, 0, INT64_MAX)) supplier_id = *id;
    else fields_.add_error("supplier_id", "Indica el proveedor.");
  }

  void read_stocks(ProductChanges& c) {
    // At most 1000 branch entries. Each needs a branch_id of 1 or more, and a repeated branch is
    // reported, not merged.
    if (!has("stocks") || body_.at("stocks").is_null()) return;
    const json& list = body_.at("stocks");
    if (!list.is_array() || list.size() > 1000) {
      fields_.add_error("stocks", "Debe ser una lista de sucursales con su stock.");
      return;
    }
    std::vector<StockEntry> entries;
    std::set<std::int64_t> seen;
    for (std::size_t i = 0; i < list.size(); ++i) {
      const json& item = list[i];
      const auto branch = item.is_object() && item.contains("branch_id") ? whole_number(item["branch_id"], 1, INT64_MAX)
                                                                          : std::nullopt;
      if (!branch) {
        fields_.add_error(json{"body", "stocks", i, "branch_id"}, "Indica la sucursal.");
        continue;
      }
      if (!seen.insert(*branch).second) {
        fields_.add_error(json{"body", "stocks", i, "branch_id"}, "La sucursal está repetida.");
        continue;
      }
      // An absent quantity and a null one both become null, which means "leave the count"; only
      // reorder_point keeps the difference through has_reorder_point.
      StockEntry e{*branch, item.value("quantity", json(nullptr)), item.value("previous_quantity", json(nullptr)),
                   item.value("reorder_point", json(nullptr)), item.contains("reorder_point"), i};
      // On update, a new count must come with the count the form opened with, so that apply_stocks
      // can detect a change made in between.
      if (!creating_ && !e.quantity.is_null() && e.previous_quantity.is_null()) {
        fields_.add_error(json{"body", "stocks", i, "previous_quantity"},
                          "Falta la cantidad que había al abrir el formulario.");
        continue;
      }
      entries.push_back(std::move(e));
    }
    c.stocks = std::move(entries);
  }

  const json& body_;
  BodyFields fields_;
  bool creating_;
};

// A quantity in the units the product is stored in: whole units, or thousandths for bulk.
std::optional<std::int64_t> stored_amount(const json& value, bool bulk) {
  // The range is checked before scaling, so even ×1000 stays far inside int64. Bulk example: 1.234
  // gives 1234, but 1.2345 scales to 1234.5, rounds to 1235, differs by 0.5 and is rejected.
  // Non-bulk 2.5 is rejected.
  const auto v = bounded_number(value, -kMaxStock, kMaxStock);
  if (!v) return std::nullopt;
  if (!bulk) {
    if (*v != std::floor(*v)) return std::nullopt;
    return static_cast<std::int64_t>(*v);
  }
  const double scaled = *v * 1000;
  const auto stored = static_cast<std::int64_t>(std::llround(scaled));
  if (std::fabs(scaled - static_cast<double>(stored)) >= 1e-6) return std::nullopt;
  return stored;
}

// The row as it was before this request, used for defaults and for comparisons.
struct CurrentProduct {
  std::string sku;
  std::string sale_mode;
  bool tracks_stock;
  bool made_to_order;
  bool is_active;
};

CurrentProduct read_current(Db& db, std::int64_t company_id, std::int64_t id) {
  Stmt s = db.prepare(
      "SELECT COALESCE(sku, ''), sale_mode, track_stock, made_to_order, is_active FROM products "
      "WHERE id = ? AND company_id = ?");
  s.bind_all(id, company_id);
  // A product of another company reads as not found.
  if (!s.step()) throw text_error(404, "Producto no encontrado.");
  return {s.text_at(0), s.text_at(1), s.int_at(2) != 0, s.int_at(3) != 0, s.int_at(4) != 0};
}

// Only active products hold a SKU, so inactive duplicates are allowed; self excludes the product
// being edited. The 409 names the product that holds the SKU.
void require_free_sku(Db& db, std::int64_t company_id, const std::string& sku, std::optional<std::int64_t> self) {
  Stmt s = db.prepare(
      "SELECT name FROM products WHERE company_id = ? AND sku = ? AND is_active = 1 AND id != ? LIMIT 1");
  s.bind_all(company_id, sku, self.value_or(0));
  if (s.step()) {
    throw coded_error(409,
                      fmt::format("SKU ya está en uso por {}. Si es el mismo producto, edita el existente en vez de "
                                  "crear uno nuevo.",
                                  s.text_at(0)),
                      "sku_conflict", "sku_conflict");
  }
}

// Finds a category by exact name within the company, or creates it, so new names in a request
// become new categories.
std::int64_t category_id_for(Db& db, std::int64_t company_id, const std::string& name) {
  if (const auto id = db.scalar("SELECT id FROM categories WHERE company_id = ? AND name = ?", company_id, name)) {
    return *id;
  }
  db.run("INSERT INTO categories (company_id, name, created_at) VALUES (?, ?, ?)", company_id, name, now_iso());
  return db.last_insert_id();
}

void store_categories(Db& db, std::int64_t company_id, std::int64_t product_id,
                      const std::vector<CategoryChoice>& categories) {
  // Replaces every link. position follows the list order, and category_id becomes the primary, or
  // NULL when the list is empty.
  db.run("DELETE FROM product_categories WHERE product_id = ?", product_id);
  std::optional<std::int64_t> primary;
  std::int64_t position = 0;
  for (const auto& c : categories) {
    const std::int64_t id = category_id_for(db, company_id, c.name);
    if (c.is_primary) primary = id;
    db.run("INSERT INTO product_categories (product_id, category_id, is_primary, position) VALUES (?, ?, ?, ?)",
           product_id, id, c.is_primary, position++);
  }
  db.run("UPDATE products SET category_id = ? WHERE id = ?", primary, product_id);
}

void apply_columns(Db& db, std::int64_t product_id, const std::vector<std::pair<const char*, Value>>& columns) {
  // One UPDATE per column, in the order read() collected them; the variant's type picks the bind
  // overload, so NULL, integer, real and text are kept apart.
  for (const auto& [column, value] : columns) {
    // The column names are this file's constants, never the request's keys.
    Stmt s = db.prepare(fmt::format("UPDATE products SET {} = ? WHERE id = ?", column));
    std::visit([&](const auto& v) { s.bind(1, v); }, value);
    s.bind(2, product_id);
    s.run();
  }
}

void apply_supplier(Db& db, std::int64_t company_id, std::int64_t product_id, const BodyReader& reader) {
  if (!reader.supplier_sent) return;
  std::optional<std::int64_t> supplier;
  // A supplier id of another company gives 404. Null and 0 store NULL.
  if (reader.supplier_id && *reader.supplier_id != 0) {
    if (!db.scalar("SELECT 1 FROM suppliers WHERE id = ? AND company_id = ?", *reader.supplier_id, company_id)) {
      throw text_error(404, "Proveedor no encontrado.");
    }
    supplier = *reader.supplier_id;
  }
  db.run("UPDATE products SET supplier_id = ? WHERE id = ?", supplier, product_id);
}

// Each branch the user changed: its quantity only when nobody changed it since the form opened
// (a sale in between is never overwritten), and its alert level.
void apply_stocks(const CompanyScope& scope, std::int64_t product_id, const std::vector<StockEntry>& entries,
                  bool bulk, bool creating) {
  // errors is shared by all entries: once any entry fails, later entries are still checked but not
  // written. The final throw leaves before the caller's commit.
  Db& db = scope.db();
  std::vector<FieldError> errors;
  for (const auto& e : entries) {
    // Branch ownership is checked before the values, so a foreign branch gives 404 even when its
    // values are also bad.
    if (!db.scalar("SELECT 1 FROM branches WHERE id = ? AND company_id = ?", e.branch_id, scope.company_id())) {
      throw text_error(404, "La sucursal no existe.");
    }
    const json loc_base = json{"body", "stocks", e.index};
    std::optional<std::int64_t> quantity, previous, reorder;
    if (!e.quantity.is_null()) {
      quantity = stored_amount(e.quantity, bulk);
      if (!quantity) {
        errors.push_back({json{"body", "stocks", e.index, "quantity"},
                          bulk ? "La cantidad debe ser un número con hasta 3 decimales."
                               : "La cantidad debe ser un número entero."});
      }
    }
    if (!creating && !e.previous_quantity.is_null()) {
      previous = stored_amount(e.previous_quantity, bulk);
      if (!previous) errors.push_back({json{"body", "stocks", e.index, "previous_quantity"}, "Debe ser un número."});
    }
    if (!e.reorder_point.is_null()) {
      reorder = stored_amount(e.reorder_point, bulk);
      // Unlike the count, the alert level cannot be negative.
      if (!reorder || *reorder < 0) {
        errors.push_back({json{"body", "stocks", e.index, "reorder_point"}, "El aviso debe ser un número ≥ 0."});
        reorder.reset();
      }
    }
    if (!errors.empty()) continue;

    // Creates the row at 0 if it is missing, so the following SELECT always finds a row and its
    // result can be dereferenced.
    db.run("INSERT OR IGNORE INTO product_stock (product_id, branch_id, quantity, reserved_quantity) VALUES (?, ?, 0, 0)",
           product_id, e.branch_id);
    const std::int64_t current =
        *db.scalar("SELECT quantity FROM product_stock WHERE product_id = ? AND branch_id = ?", product_id, e.branch_id);
    // On update, quantity implies previous: read_stocks required it, and a failed conversion went
    // to errors and skipped this entry. When quantity equals previous nothing is written, even if
    // current has changed. Example: previous 10, quantity 12, current 9 after a sale gives a 409
    // reporting 9.
    if (quantity && (creating || *quantity != *previous)) {
      if (!creating && current != *previous) {
        const std::string branch_name = [&] {
          Stmt s = db.prepare("SELECT name FROM branches WHERE id = ?");
          s.bind_all(e.branch_id);
          s.step();
          return s.text_at(0);
        }();
        const json now = stock_number_json(current, bulk);
        throw coded_error(409,
                          fmt::format("El stock de {} cambió mientras editabas (ahora hay {}). Revisa y guarda de nuevo.",
                                      branch_name, now.dump()),
                          "stock_changed", "stock_changed",
                          json{{"branch_id", e.branch_id}, {"quantity", now}});
      }
      StockChange change;
      change.company_id = scope.company_id();
      change.product_id = product_id;
      change.branch_id = e.branch_id;
      // Stored as a difference from the current row. On create current is the new row's 0, so
      // delta equals quantity; with previous 10, quantity 12 and current 10, delta is 2.
      change.delta = *quantity - current;
      change.reason = stock_reason::kProductForm;
      change.user_id = scope.auth().user_id;
      change.floor = StockFloor::None;  // a count typed by the owner is what the shelf holds
      apply_stock_change(db, change);
    }
    // A null alert writes NULL, which removes it.
    if (e.has_reorder_point) {
      db.run("UPDATE product_stock SET reorder_point = ? WHERE product_id = ? AND branch_id = ?", reorder, product_id,
             e.branch_id);
    }
  }
  if (!errors.empty()) throw field_errors(std::move(errors));
}

void apply_barcode(Db& db, std::int64_t company_id, std::int64_t product_id, const ProductChanges& c, bool creating) {
  // On create a barcode is always written, either the one sent or the generated one; on update
  // only when barcode was sent.
  if (!creating && !c.barcode_sent) return;
  const std::optional<std::string> barcode = c.barcode ? c.barcode : internal_barcode(company_id, product_id);
  db.run("UPDATE products SET barcode = ? WHERE id = ?", barcode, product_id);
}

// Everything after the row exists: the fields, codes, categories, supplier, selling rules, stock.
void apply_changes(const CompanyScope& scope, std::int64_t id, const ProductChanges& c, const BodyReader& reader,
                   bool creating) {
  Db& db = scope.db();
  // Read inside the caller's transaction, before any write, so before holds the old sale mode,
  // flags and active state.
  const CurrentProduct before = read_current(db, scope.company_id(), id);
  if (c.sku) {
    // Uniqueness matters only if the product will be active after this request. A SKU changed
    // while deactivating is not checked, and a reactivation with a new SKU is.
    const bool stays_active = c.is_active.value_or(before.is_active);
    if (stays_active) require_free_sku(db, scope.company_id(), *c.sku, id);
    db.run("UPDATE products SET sku = ? WHERE id = ?", *c.sku, id);
  }
  apply_barcode(db, scope.company_id(), id, c, creating);
  apply_columns(db, id, c.columns);
  if (c.categories) store_categories(db, scope.company_id(), id, *c.categories);
  apply_supplier(db, scope.company_id(), id, reader);

  const std::string mode = c.sale_mode.value_or(before.sale_mode);
  // A changed sale mode rescales existing stock on update only. On create there is no stock yet,
  // and the entries below are read in the new mode.
  if (mode != before.sale_mode && !creating) {
    rescale_product_stock(db, scope.company_id(), id, mode == "bulk", scope.auth().user_id);
  }
  // Bulk defaults to "g" when no unit was sent. Unit mode always stores NULL, so a sale_unit sent
  // for a unit product is dropped.
  const std::optional<std::string> sale_unit =
      mode == "bulk" ? std::optional<std::string>(c.sale_unit.value_or("g")) : std::nullopt;
  if (c.sale_mode || c.sale_unit) db.run("UPDATE products SET sale_mode = ?, sale_unit = ? WHERE id = ?", mode, sale_unit, id);
  const bool tracks = c.tracks_stock.value_or(before.tracks_stock);
  // An order to be made only exists for products whose units are counted.
  const bool made_to_order = tracks && c.made_to_order.value_or(before.made_to_order);
  // Always written, together with updated_at, so every save refreshes the timestamp even when no
  // flag changed.
  db.run("UPDATE products SET track_stock = ?, made_to_order = ?, updated_at = ? WHERE id = ?", tracks, made_to_order,
         now_iso(), id);
  // Any change to the main photo made through the form clears the cashier flag.
  if (c.image_sent) db.run("UPDATE products SET image_added_by_cashier = 0 WHERE id = ?", id);

  // A product whose units are not counted keeps the stock it had, untouched.
  if (c.stocks && tracks) apply_stocks(scope, id, *c.stocks, mode == "bulk", creating);
}

}  // namespace

std::optional<std::string> internal_barcode(std::int64_t company_id, std::int64_t product_id) {
  // Company 0..999 and product 0..99,999,999 fit the fixed widths. For example company 7 and
  // product 42 give "200700000042", which is passed to make_ean13; ids outside these ranges give
  // no code, and apply_barcode then stores NULL.
  if (company_id < 0 || company_id > 999 || product_id < 0 || product_id > 99'999'999) return std::nullopt;
  return make_ean13(fmt::format("2{:03}{:08}", company_id, product_id));
}

json create_product(const CompanyScope& scope, const json& body) {
  // The body is read before the transaction opens. The SKU is dereferenced without a check,
  // because read() records an error when it is missing on create.
  BodyReader reader(body, true);
  const ProductChanges c = reader.read();
  Db& db = scope.db();
  Transaction tx(db);
  require_free_sku(db, scope.company_id(), *c.sku, std::nullopt);
  const std::string now = now_iso();
  // A placeholder row with an empty name and price 0 gives apply_changes an id; the real values
  // are written in the same transaction.
  db.run(
      "INSERT INTO products (company_id, name, sku, price, created_at, updated_at) VALUES (?, '', ?, 0, ?, ?)",
      scope.company_id(), *c.sku, now, now);
  const std::int64_t id = db.last_insert_id();
  apply_changes(scope, id, c, reader, true);
  tx.commit();
  // The record is loaded after commit, so it shows the stored result, including any generated
  // barcode.
  return *load_product_record(db, scope.company_id(), id);
}

json update_product(const CompanyScope& scope, std::int64_t product_id, const json& body) {
  BodyReader reader(body, false);
  const ProductChanges c = reader.read();
  Db& db = scope.db();
  Transaction tx(db);
  const CurrentProduct before = read_current(db, scope.company_id(), product_id);
  // A restore takes the code back only when no active product uses it now (a new code sent with
  // it is checked with the other fields).
  const bool activates = c.is_active && *c.is_active && !before.is_active;
  // The SKU check for reactivation looks at the old SKU only when no new one is sent. A new SKU is
  // checked inside apply_changes, which treats the product as active because c.is_active is true.
  if (activates && !c.sku) require_free_sku(db, scope.company_id(), before.sku, product_id);
  apply_changes(scope, product_id, c, reader, false);
  // Written after apply_changes, which already used c.is_active to decide the SKU check; an
  // unchanged value is not rewritten.
  if (c.is_active && *c.is_active != before.is_active) {
    db.run("UPDATE products SET is_active = ? WHERE id = ?", *c.is_active, product_id);
  }
  tx.commit();
  return *load_product_record(db, scope.company_id(), product_id);
}

void set_product_active(const CompanyScope& scope, std::int64_t product_id, bool active) {
  // Goes through the full update path, so a reactivation gets the same SKU check.
  update_product(scope, product_id, json{{"is_active", active}});
}

void set_quick_image(const CompanyScope& scope, std::int64_t product_id, const json& image_url) {
  std::optional<std::string> url;
  if (!image_url.is_null()) {
    if (!image_url.is_string()) throw field_errors({{json{"body", "image_url"}, "Debe ser un texto."}});
    const std::string t = trimmed(image_url.get<std::string>());
    if (!t.empty()) {
      // Here the limit is 2000 bytes (size()), whereas read_photo counts characters with
      // letters().
      if (!is_photo_address(t) || t.size() > 2000) {
        throw field_errors(
            {{json{"body", "image_url"}, "La foto debe ser una dirección web (https://…) o una foto subida."}});
      }
      url = t;
    }
  }
  Db& db = scope.db();
  Transaction tx(db);
  require_product(db, scope.company_id(), product_id);
  // Only a non-owner who sets a photo marks it as the cashier's; clearing the photo always stores
  // 0.
  const bool by_cashier = scope.auth().role != "owner" && url.has_value();
  db.run("UPDATE products SET image_url = ?, image_added_by_cashier = ?, updated_at = ? WHERE id = ?", url, by_cashier,
         now_iso(), product_id);
  tx.commit();
}

// Reports, for each code, one product that already uses it, including inactive products, which
// require_free_sku ignores. An empty code reports null.
json check_product_codes(Db& db, std::int64_t company_id, const std::string& sku, const std::string& barcode,
                         std::optional<std::int64_t> exclude_id) {
  // An active product first: that is the one the code really belongs to.
  auto conflict = [&](const char* column, const std::string& code) -> json {
    if (code.empty()) return nullptr;
    // column is one of the two literals passed below. The order puts active products first, then
    // the lowest id.
    Stmt s = db.prepare(fmt::format(
        "SELECT name, is_active FROM products WHERE company_id = ? AND {} = ? AND id != ? "
        "ORDER BY is_active DESC, id LIMIT 1",
        column));
    s.bind_all(company_id, code, exclude_id.value_or(0));
    if (!s.step()) return nullptr;
    return json{{"name", s.text_at(0)}, {"is_active", s.int_at(1) != 0}};
  };
  return json{{"sku_conflict", conflict("sku", trimmed(sku))}, {"barcode_conflict", conflict("barcode", trimmed(barcode))}};
}

}  // namespace quelmora::service
