/*
 * Reads product list filters and paging from the query string and turns them into SQL built from
 * fixed pieces, with every request value bound. The SQL serves two answers: a page of product
 * records with its total, and a summary of counts, stock pieces, stock value and weights.
 * read_product_page_request checks sort and paging before read_product_filters checks scope,
 * search, show and branches and verifies the chosen branches. list_products and product_summary
 * share the same product source, base conditions and stock test, so a list and its summary pick
 * the same products.
 */
#include "catalogue/product_list.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <variant>

#include <fmt/format.h>

#include "auth/auth.hpp"
#include "catalogue/product_record.hpp"
#include "common/company_settings.hpp"
#include "common/money.hpp"
#include "common/text_fold.hpp"
#include "http/request_params.hpp"

namespace quelmora::service {

namespace {

// The accepted values of the scope, show and sort query parameters; any other value is a field
// error.
constexpr std::array kScopes{"active", "archived", "all"};
constexpr std::array kShows{"none",      "with_stock",    "no_stock",      "with_photo",  "no_photo",
                            "connected", "not_connected", "with_variants", "no_supplier", "with_supplier"};
constexpr std::array kSorts{"recent",   "oldest",    "name",     "priceDesc",
                            "priceAsc", "stockDesc", "stockAsc", "category"};
constexpr std::int64_t kMaxPageSize = 200;
// Longer searches are not typed by people; they would only make every row's test slower.
constexpr std::size_t kMaxSearchBytes = 200;

template <std::size_t N>
bool one_of(const std::array<const char*, N>& choices, const std::string& value) {
  return std::any_of(choices.begin(), choices.end(), [&](const char* c) { return value == c; });
}

// SQL put together from fixed pieces; every value the request carries is a bound parameter.
struct Sql {
  using Value = std::variant<std::int64_t, std::string>;
  // The SQL text, in which every request value appears only as a ? placeholder.
  std::string text;
  // Values in the order of their placeholders in text. prepare binds them as 1, 2, 3 and so on, so
  // pieces must be appended in text order.
  std::vector<Value> values;

  Sql& add(std::string_view piece) {
    text += piece;
    return *this;
  }
  Sql& add(std::string_view piece, Value value) {
    text += piece;
    values.push_back(std::move(value));
    return *this;
  }
  // Appends another Sql's text and then its values, keeping placeholders and values in step.
  Sql& add(const Sql& other) {
    text += other.text;
    values.insert(values.end(), other.values.begin(), other.values.end());
    return *this;
  }
  Stmt prepare(Db& db) const {
    Stmt s = db.prepare(text);
    int i = 0;
    // Each value binds to the next position, and the variant picks the integer or text bind.
    for (const auto& v : values) std::visit([&](const auto& x) { s.bind(++i, x); }, v);
    return s;
  }
};

// Branch ids reach SQL as one JSON array text such as [3,7], which json_each opens. Any number of
// ids therefore takes a single parameter.
std::string ids_json(const std::vector<std::int64_t>& ids) {
  json list = json::array();
  for (const auto id : ids) list.push_back(id);
  return list.dump();
}

enum class StockTest { None, AtZero, Positive };

// no_stock is tested first and wins. Otherwise choosing branches alone turns on the positive test,
// so a tracked product with nothing in the visible branches drops out.
StockTest stock_test(const ProductFilters& f) {
  if (f.show == "no_stock") return StockTest::AtZero;
  if (f.show == "with_stock" || f.visible_branches) return StockTest::Positive;
  return StockTest::None;
}

// The stock a product counts with: its visible branches' sum when some are hidden, else all.
Sql stock_quantity(const ProductFilters& f) {
  Sql q;
  // Without chosen branches, the stored p.stock_total is used.
  if (!f.visible_branches) return q.add("p.stock_total");
  q.add("(SELECT COALESCE(SUM(ps.quantity), 0) FROM product_stock ps WHERE ps.product_id = p.id");
  if (f.visible_branches) q.add(" AND ps.branch_id IN (SELECT value FROM json_each(?))", ids_json(*f.visible_branches));
  q.add(")");
  return q;
}

// "000123" gives "123"; "000" gives an empty string.
std::string without_leading_zeros(const std::string& text) {
  const auto first = text.find_first_not_of('0');
  return first == std::string::npos ? std::string() : text.substr(first);
}

// Splits on runs of whitespace, so leading, trailing or repeated spaces never give an empty word.
std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    std::size_t end = i;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
    if (end > i) words.push_back(text.substr(i, end - i));
    i = end;
  }
  return words;
}

// The sales screen's rule: the folded search in the name, code, barcode or brand; the search
// without leading zeros in a code; or, with several words, each word somewhere in the product.
// The folded fields are kept in the product's row (`search_text`, `code_text`), fields apart.
Sql search_condition(const std::string& typed) {
  std::string folded = fold_text(typed);
  // The field separator, and any other control character, is never part of what people search.
  std::erase_if(folded, [](char ch) { return static_cast<unsigned char>(ch) < 0x20 && ch != '\t' && ch != '\n' && ch != '\r'; });
  std::string trimmed = folded;
  trimmed.erase(0, trimmed.find_first_not_of(" \t\r\n"));
  trimmed.erase(trimmed.find_last_not_of(" \t\r\n") + 1);
  Sql c;
  // The untrimmed folded text is looked for anywhere in search_text.
  c.add("(instr(p.search_text, ?) > 0", folded);
  const std::string no_zeros = without_leading_zeros(trimmed);
  // The zero-less text is skipped when it is empty or equals the full folded text. Example: if
  // folding leaves "0042" as it is, code_text is also searched for "42".
  if (!no_zeros.empty() && no_zeros != folded) c.add(" OR instr(p.code_text, ?) > 0", no_zeros);
  const auto words = words_of(folded);
  if (words.size() >= 2) {
    json list = json::array();
    for (const auto& w : words) list.push_back(w);
    // The NOT EXISTS holds when no word is missing from search_text, so word order does not
    // matter: "cola coca" matches a product whose text holds both words.
    c.add(" OR NOT EXISTS (SELECT 1 FROM json_each(?) w WHERE instr(p.search_text, w.value) = 0)", list.dump());
  }
  c.add(")");
  return c;
}

// "all" or an empty scope adds no condition.
Sql scope_condition(const ProductFilters& f) {
  Sql c;
  if (f.scope == "active") c.add(" AND p.is_active = 1");
  if (f.scope == "archived") c.add(" AND p.is_active = 0");
  return c;
}

// The products a list starts from: the shop's, or only those of the chosen category, reached
// from the category (a chip is a small part of a large catalogue).
Sql product_source(std::int64_t company_id, const ProductFilters& f) {
  Sql from;
  // With no category chosen, the list starts from every product, and the company test comes later
  // in base_conditions.
  if (f.category.empty()) return from.add(" FROM products p");
  // Unions the products linked through product_categories with those whose primary category_id is
  // the named category. UNION drops duplicates, so a product reached both ways appears once.
  from.add(" FROM (SELECT pc.product_id AS id FROM categories c CROSS JOIN product_categories pc "
           "ON pc.category_id = c.id WHERE c.company_id = ?",
           company_id)
      .add(" AND c.name = ?", f.category)
      .add(" UNION SELECT cp.id FROM categories c CROSS JOIN products cp ON cp.company_id = c.company_id "
           "AND cp.category_id = c.id WHERE c.company_id = ?",
           company_id)
      .add(" AND c.name = ?) chosen CROSS JOIN products p ON p.id = chosen.id", f.category);
  return from;
}

// Every filter but the stock test, which the hidden-here count needs apart.
Sql base_conditions(std::int64_t company_id, const ProductFilters& f) {
  Sql c;
  c.add(" WHERE p.company_id = ?", company_id).add(scope_condition(f));
  const std::string& show = f.show;
  if (show == "with_photo") c.add(" AND COALESCE(p.image_url, '') <> ''");
  if (show == "no_photo") c.add(" AND COALESCE(p.image_url, '') = ''");
  // With the storefront feature on, a product shown in the storefront counts as connected even
  // without an external id.
  const std::string connected = f.storefront_mode
                                    ? "(p.external_product_id IS NOT NULL OR p.storefront_visible = 1)"
                                    : "(p.external_product_id IS NOT NULL)";
  if (show == "connected") c.add(" AND " + connected);
  if (show == "not_connected") c.add(" AND NOT " + connected);
  if (show == "with_variants") c.add(" AND p.variant_group_id IS NOT NULL");
  if (show == "no_supplier") c.add(" AND p.supplier_id IS NULL");
  if (show == "with_supplier") c.add(" AND p.supplier_id IS NOT NULL");
  if (!f.search.empty()) c.add(" AND ").add(search_condition(f.search));
  return c;
}

Sql stock_condition(const ProductFilters& f) {
  Sql c;
  switch (stock_test(f)) {
    case StockTest::None:
      break;
    case StockTest::AtZero:
      c.add(" AND ").add(stock_quantity(f)).add(" <= 0");
      break;
    case StockTest::Positive:
      // A product that does not track stock always passes the positive test.
      c.add(" AND (p.track_stock = 0 OR ").add(stock_quantity(f)).add(" > 0)");
      break;
  }
  return c;
}

Sql order_by(const ProductFilters& f, const std::string& sort) {
  Sql o;
  // Bulk quantities are stored in thousandths; a sort compares what the screen shows.
  auto stock_value = [&] {
    Sql v;
    v.add("(CASE WHEN p.sale_mode = 'bulk' THEN ").add(stock_quantity(f)).add(" / 1000.0 ELSE ").add(stock_quantity(f));
    v.add(" END)");
    return v;
  };
  if (sort == "recent") o.add(" ORDER BY p.created_at DESC, p.id DESC");
  if (sort == "oldest") o.add(" ORDER BY p.created_at, p.id");
  if (sort == "name") o.add(" ORDER BY p.name COLLATE es_natural, p.id");
  if (sort == "priceDesc") o.add(" ORDER BY p.price DESC, p.id DESC");
  if (sort == "priceAsc") o.add(" ORDER BY p.price, p.id");
  if (sort == "stockDesc") o.add(" ORDER BY ").add(stock_value()).add(" DESC, p.id");
  if (sort == "stockAsc") o.add(" ORDER BY ").add(stock_value()).add(", p.id");
  if (sort == "category") {
    // Products without a primary category go last. pcat exists only because list_products joins it
    // for this sort.
    o.add(" ORDER BY pcat.name IS NULL, pcat.name COLLATE es_natural, p.name COLLATE es_natural, p.id");
  }
  return o;
}

std::int64_t count_of(Db& db, const Sql& sql) {
  Stmt s = sql.prepare(db);
  // A query that returns no row counts as zero.
  return s.step() ? s.int_at(0) : 0;
}

bool narrows(const ProductFilters& f) {
  // Whether the filters can leave out part of the scope; only then is the total counted per
  // request.
  return !f.search.empty() || !f.category.empty() || (!f.show.empty() && f.show != "none") || f.visible_branches;
}

// The whole scope's size, kept by the database as products come, go and are archived.
std::int64_t scope_count(Db& db, std::int64_t company_id, const std::string& scope) {
  // column is always one of three fixed texts and never request text, so formatting it into the
  // SQL adds no request value.
  const char* column = scope == "active" ? "active" : scope == "archived" ? "archived" : "active + archived";
  return db.scalar(fmt::format("SELECT {} FROM product_counts WHERE company_id = ?", column), company_id).value_or(0);
}

// Chip names: every category some product of the scope uses, as primary or not.
json chip_names(Db& db, std::int64_t company_id, const ProductFilters& f) {
  // Only the scope limits the chips; search, show and the chosen category do not, so every used
  // category stays selectable.
  Sql sql;
  sql.add("SELECT c.name FROM categories c WHERE c.company_id = ?", company_id)
      .add(" AND (EXISTS (SELECT 1 FROM product_categories pc JOIN products p ON p.id = pc.product_id "
           "WHERE pc.category_id = c.id")
      .add(scope_condition(f))
      .add(") OR EXISTS (SELECT 1 FROM products p WHERE p.company_id = ? AND p.category_id = c.id", company_id)
      .add(scope_condition(f))
      .add(")) ORDER BY c.name COLLATE es_natural");
  json names = json::array();
  Stmt s = sql.prepare(db);
  while (s.step()) names.push_back(s.text_at(0));
  return names;
}

// Splits on commas, and each part must be 1 to 18 digits, which keeps stoll from overflowing.
// "3,7" gives {3, 7}, while "3,,7", "3," or "a" raises the field error.
std::vector<std::int64_t> parse_branch_ids(const std::string& text) {
  std::vector<std::int64_t> ids;
  std::size_t i = 0;
  while (i <= text.size()) {
    const auto comma = text.find(',', i);
    const std::string part = text.substr(i, comma == std::string::npos ? std::string::npos : comma - i);
    if (part.empty() || part.size() > 18 || part.find_first_not_of("0123456789") != std::string::npos) {
      throw field_errors({{json{"query", "branches"}, "Debe ser una lista de sucursales separadas por comas."}});
    }
    ids.push_back(std::stoll(part));
    if (comma == std::string::npos) break;
    i = comma + 1;
  }
  return ids;
}

}  // namespace

ProductFilters read_product_filters(RequestContext& ctx) {
  ProductFilters f;
  std::vector<FieldError> errors;
  auto param = [&](const char* name) { return ctx.req.get_param_value(name); };
  if (const auto scope = param("scope"); !scope.empty()) {
    if (!one_of(kScopes, scope)) errors.push_back({json{"query", "scope"}, "El alcance debe ser active, archived o all."});
    f.scope = scope;
  }
  f.search = param("q");
  if (f.search.size() > kMaxSearchBytes) errors.push_back({json{"query", "q"}, "La búsqueda es demasiado larga."});
  f.category = param("category");
  if (const auto show = param("show"); !show.empty()) {
    if (!one_of(kShows, show)) errors.push_back({json{"query", "show"}, "El filtro indicado no existe."});
    f.show = show;
  }
  // An empty branches parameter means no branch filter.
  if (ctx.req.has_param("branches") && !param("branches").empty()) {
    try {
      f.visible_branches = parse_branch_ids(param("branches"));
    } catch (const ApiError& e) {
      // The parser's message becomes this field's error, so it is reported together with the other
      // errors.
      errors.push_back({json{"query", "branches"}, e.detail()[0]["msg"].get<std::string>()});
    }
  }
  // Format errors are thrown together before the owner check and the branch checks run.
  if (!errors.empty()) throw field_errors(std::move(errors));
  if (f.show == "no_supplier" || f.show == "with_supplier") require_owner(ctx.auth());
  const CompanyScope scope = ctx.scope();
  if (f.visible_branches) {
    // Every chosen branch goes through require_branch before any query uses it.
    for (const auto id : *f.visible_branches) scope.require_branch(id);
  }
  f.storefront_mode = setting_flag(scope.company(), "storefront_feature_enabled", false);
  return f;
}

ProductPageRequest read_product_page_request(RequestContext& ctx) {
  ProductPageRequest r;
  std::vector<FieldError> errors;
  if (const auto sort = ctx.req.get_param_value("sort"); !sort.empty()) {
    if (!one_of(kSorts, sort)) errors.push_back({json{"query", "sort"}, "El orden indicado no existe."});
    r.sort = sort;
  }
  try {
    // A page that is present but not an integer makes query_int throw; the exception is caught and
    // becomes this field's error.
    if (const auto page = query_int(ctx, "page")) {
      if (*page < 1) errors.push_back({json{"query", "page"}, "La página debe ser 1 o más."});
      // An out-of-range value is still stored, but the errors thrown below stop the request before
      // it is used.
      r.page = *page;
    }
  } catch (const ApiError&) {
    errors.push_back({json{"query", "page"}, "La página debe ser un número entero."});
  }
  try {
    if (const auto size = query_int(ctx, "page_size")) {
      if (*size < 1 || *size > kMaxPageSize) {
        errors.push_back({json{"query", "page_size"}, "El tamaño de página debe estar entre 1 y 200."});
      }
      r.page_size = *size;
    }
  } catch (const ApiError&) {
    errors.push_back({json{"query", "page_size"}, "El tamaño de página debe ser un número entero."});
  }
  if (!errors.empty()) throw field_errors(std::move(errors));
  // Filters are read only after sort and paging pass, so a paging error is reported without the
  // filter errors.
  r.filters = read_product_filters(ctx);
  return r;
}

json list_products(Db& db, std::int64_t company_id, const ProductPageRequest& r) {
  const ProductFilters& f = r.filters;
  const Sql base = base_conditions(company_id, f);

  Sql matching;
  matching.add(product_source(company_id, f));
  if (r.sort == "category") matching.add(" LEFT JOIN categories pcat ON pcat.id = p.category_id");
  // The category join must come before base, which starts the WHERE clause.
  matching.add(base).add(stock_condition(f));

  // A narrowed list is counted in the same pass that picks its page; the whole scope's size is kept.
  const bool counted_here = narrows(f);
  std::optional<std::int64_t> total;
  if (!counted_here) total = scope_count(db, company_id, f.scope);
  std::vector<std::int64_t> ids;
  {
    Sql page;
    // COUNT(*) OVER () gives each row the full match count before LIMIT applies, so the page and
    // its total come from one query.
    page.add(counted_here ? "SELECT p.id, COUNT(*) OVER ()" : "SELECT p.id, 0").add(matching).add(order_by(f, r.sort));
    // Example: page 3 with a page size of 50 skips 100 rows.
    page.add(" LIMIT ?", r.page_size).add(" OFFSET ?", (r.page - 1) * r.page_size);
    Stmt s = page.prepare(db);
    while (s.step()) {
      ids.push_back(s.int_at(0));
      if (counted_here) total = s.int_at(1);
    }
  }
  // A page past the end is empty rather than an error (the list may have shrunk meanwhile), and
  // then says how many there are.
  if (!total) total = r.page == 1 ? 0 : count_of(db, Sql().add("SELECT COUNT(*)").add(matching));
  // pages is at least 1 even with no products; 101 products at 50 per page give 3.
  const std::int64_t pages = std::max<std::int64_t>(1, (*total + r.page_size - 1) / r.page_size);

  std::int64_t hidden_here = 0;
  // Counts the tracked products, under the same filters, that have nothing in the chosen branches:
  // the products the list left out for that reason.
  if (f.visible_branches && stock_test(f) == StockTest::Positive) {
    Sql hidden;
    hidden.add("SELECT COUNT(*)").add(product_source(company_id, f)).add(base).add(" AND p.track_stock = 1 AND ").add(stock_quantity(f));
    hidden.add(" <= 0");
    hidden_here = count_of(db, hidden);
  }

  return json{
      {"items", load_product_records(db, company_id, ids)},
      {"total", *total},
      {"page", r.page},
      {"page_size", r.page_size},
      {"pages", pages},
      {"hidden_here", hidden_here},
      {"categories", chip_names(db, company_id, f)},
  };
}

// Uses the list's filters without paging or sort. The CTE f holds the ids of the matching
// products, and each query below reads from it.
json product_summary(Db& db, std::int64_t company_id, const ProductFilters& f) {
  Sql filtered;
  filtered.add("WITH f AS (SELECT p.id").add(product_source(company_id, f)).add(base_conditions(company_id, f)).add(stock_condition(f));
  filtered.add(")");

  json answer = json::object();
  {
    Sql sql;
    sql.add(filtered).add(R"sql(
SELECT COUNT(*),
       COALESCE(SUM(p.sale_mode = 'bulk'), 0),
       COALESCE(SUM(p.sale_mode = 'unit' AND p.measurement_value > 0 AND COALESCE(p.measurement_unit, '') <> ''), 0)
FROM f JOIN products p ON p.id = f.id)sql");
    Stmt s = sql.prepare(db);
    s.step();
    // Products that are neither bulk nor a unit product with a measure count as undefined.
    // Example: 10 products with 3 bulk and 4 weighted leave 3.
    const std::int64_t count = s.int_at(0), bulk = s.int_at(1), weighted = s.int_at(2);
    answer["product_count"] = count;
    answer["composition"] = json{{"weighted", weighted}, {"bulk", bulk}, {"undefined", count - bulk - weighted}};
  }

  // Stock entries above zero in the visible branches; money is whole pesos, a bulk entry's value
  // rounded once (quantity in thousandths × cost per unit).
  Sql branch_filter;
  branch_filter.add("b.company_id = ?", company_id);
  if (f.visible_branches) branch_filter.add(" AND b.id IN (SELECT value FROM json_each(?))", ids_json(*f.visible_branches));

  std::int64_t pieces_total = 0, value_total = 0;
  json branches = json::array();
  {
    Sql sql;
    // A bulk entry's value is quantity × cost / 1000, rounded half up by adding 500 before integer
    // division: 1500 thousandths at cost 333 give (499500 + 500) / 1000 = 500. Pieces count only
    // unit products, products without a cost add no value, and the LEFT JOINs keep a branch with
    // no stock at zero.
    sql.add(filtered).add(R"sql(
SELECT b.id, b.name,
       COALESCE(SUM(CASE WHEN p.sale_mode = 'unit' THEN ps.quantity ELSE 0 END), 0),
       COALESCE(SUM(CASE WHEN p.cost > 0 THEN
                  CASE WHEN p.sale_mode = 'bulk' THEN (ps.quantity * p.cost + 500) / 1000 ELSE ps.quantity * p.cost END
                ELSE 0 END), 0)
FROM branches b
LEFT JOIN product_stock ps ON ps.branch_id = b.id AND ps.quantity > 0 AND ps.product_id IN (SELECT id FROM f)
LEFT JOIN products p ON p.id = ps.product_id
WHERE )sql")
        .add(branch_filter)
        .add(" GROUP BY b.id ORDER BY b.id");
    Stmt s = sql.prepare(db);
    while (s.step()) {
      // The totals are sums over the listed branches only.
      pieces_total += s.int_at(2);
      value_total += s.int_at(3);
      branches.push_back(
          json{{"branch_id", s.int_at(0)}, {"branch_name", s.text_at(1)}, {"pieces", s.int_at(2)}, {"value", s.int_at(3)}});
    }
  }
  answer["pieces_total"] = pieces_total;
  answer["value_total"] = value_total;
  answer["branches"] = std::move(branches);

  json weights = json::array();
  {
    Sql sql;
    // Bulk stock is converted from thousandths into its sale_unit, "g" when none is set. A unit
    // product adds its count times measurement_value in measurement_unit. Rows group by category
    // and unit, so different units are never added together.
    sql.add(filtered).add(R"sql(
SELECT COALESCE(c.name, 'Sin categoría') AS category,
       CASE WHEN p.sale_mode = 'bulk' THEN COALESCE(p.sale_unit, 'g') ELSE p.measurement_unit END AS unit,
       SUM(CASE WHEN p.sale_mode = 'bulk' THEN ps.quantity / 1000.0 ELSE ps.quantity * p.measurement_value END)
FROM f
JOIN products p ON p.id = f.id
JOIN product_stock ps ON ps.product_id = p.id AND ps.quantity > 0
JOIN branches b ON b.id = ps.branch_id
LEFT JOIN categories c ON c.id = p.category_id
WHERE (p.sale_mode = 'bulk' OR (p.measurement_value > 0 AND COALESCE(p.measurement_unit, '') <> '')) AND )sql")
        .add(branch_filter)
        .add(" GROUP BY 1, 2 ORDER BY 1 COLLATE es_natural, 2");
    Stmt s = sql.prepare(db);
    while (s.step()) {
      // Rounds to three decimals, so a float sum such as 0.30000000000000004 is answered as 0.3.
      const double amount = std::round(s.real_at(2) * 1000.0) / 1000.0;
      weights.push_back(json{{"category", s.text_at(0)}, {"unit", s.text_at(1)}, {"amount", amount}});
    }
  }
  answer["weights"] = std::move(weights);
  return answer;
}

}  // namespace quelmora::service
