/*
 * Builds up to three suggestion sections for a cart: products sharing a category with a cart
 * product, ranked by recent paid sales; the window's best sellers; and counted unit stock that did
 * not sell, largest free stock first. Each section's query comes from candidates_sql, which
 * already leaves out inactive products, cart products and products with nothing free to sell.
 * pos_suggestions runs the queries in that order, skips ids an earlier section already offered and
 * keeps the first four of each. A section switched off or left empty is dropped, and the kept ids
 * become records through product_records.
 */
#include "selling/pos_suggestions.hpp"

#include <algorithm>

#include "selling/pos_catalog.hpp"

namespace quelmora::service {

namespace {

// Products kept per section; each query returns up to 40 candidates, which leaves room for the ids
// skipped as already offered.
constexpr std::size_t kPerSection = 4;

// A switch reads as off only when the company holds it as the boolean false: a missing key, null
// or any non-boolean value reads as on.
bool switch_on(const json& company, const char* name) {
  const auto found = company.find(name);
  return found == company.end() || !found->is_boolean() || found->get<bool>();
}

struct Section {
  const char* key;
  const char* label;
  const char* setting;
  // Candidate ids, best first. Parameters: ?1 company, ?2 branch or null, ?3 cart ids (JSON),
  // ?4 start of the sales window.
  const char* sql;
};

// Free to sell: not counted, or something left after reservations in the branch (any branch
// when none is given).
constexpr const char* kSellable = R"sql(
  (p.track_stock = 0 OR (SELECT COALESCE(SUM(MAX(0, ps.quantity - ps.reserved_quantity)), 0)
                         FROM product_stock ps WHERE ps.product_id = p.id AND (?2 IS NULL OR ps.branch_id = ?2)) > 0))sql";

// Counts paid sale lines of product p in company ?1 since ?4, not units sold; the same text is
// used both as a filter and as a sort key.
constexpr const char* kSold = R"sql(
  (SELECT COUNT(*) FROM sale_items i JOIN sales s ON s.id = i.sale_id
   WHERE i.product_id = p.id AND s.company_id = ?1 AND s.status = 'paid' AND s.created_at >= ?4))sql";

// `where` and `order` are pasted into the SQL text, so they must be fixed SQL; the cart ids reach
// the query only as the JSON array bound to ?3.
std::string candidates_sql(const char* where, const char* order) {
  return std::string("SELECT p.id FROM products p WHERE p.company_id = ?1 AND p.is_active = 1 AND "
                     "p.id NOT IN (SELECT value FROM json_each(?3)) AND ") +
         kSellable + " AND " + where + " ORDER BY " + order + " LIMIT 40";
}

}  // namespace

json pos_suggestions(Db& db, const json& company, std::optional<std::int64_t> branch_id,
                     const std::vector<std::int64_t>& cart_ids, TimePoint now) {
  json sections = json::array();
  // With an empty cart or the master switch off, the answer is an empty array and no query runs.
  if (cart_ids.empty() || !switch_on(company, "pos_suggestions_enabled")) return sections;
  const std::int64_t company_id = company.at("id").get<std::int64_t>();
  json cart = json::array();
  for (const auto id : cart_ids) cart.push_back(id);
  // The window start is bound as text and compared as text with sales.created_at, so the
  // comparison orders correctly only when both use the same format.
  const std::string since = iso_utc(now - std::chrono::days(30));

  const std::string sold = kSold;
  // A cart product with no category adds a null to the IN list, which matches nothing.
  const std::string combina = candidates_sql(
      "p.category_id IN (SELECT category_id FROM products WHERE company_id = ?1 AND id IN (SELECT value FROM json_each(?3)))",
      (sold + " DESC, p.id").c_str());
  const std::string destacados = candidates_sql((sold + " > 0").c_str(), (sold + " DESC, p.id").c_str());
  // Counted stock that has not moved in the window, most units first.
  const std::string por_rotar = candidates_sql(
      (std::string("p.track_stock = 1 AND p.sale_mode = 'unit' AND ") + sold + " = 0").c_str(),
      "(SELECT COALESCE(SUM(MAX(0, ps.quantity - ps.reserved_quantity)), 0) FROM product_stock ps "
      "WHERE ps.product_id = p.id AND (?2 IS NULL OR ps.branch_id = ?2)) DESC, p.id");

  // The array order is also the priority order: a product that fits combina is not repeated in
  // destacados or por_rotar.
  const Section kSections[] = {
      {"combina", "Combina con lo que lleva", "pos_suggest_combina_enabled", combina.c_str()},
      {"destacados", "Los más vendidos", "pos_suggest_destacados_enabled", destacados.c_str()},
      {"por_rotar", "Por rotar", "pos_suggest_rotar_enabled", por_rotar.c_str()},
  };

  std::vector<std::int64_t> offered;  // one product appears in one section only
  for (const auto& section : kSections) {
    if (!switch_on(company, section.setting)) continue;
    std::vector<std::int64_t> picked;
    {
      // The statement lives only in this block, which ends before product_records runs its own
      // queries.
      Stmt s = db.prepare(section.sql);
      // An empty branch_id binds NULL, so ?2 IS NULL holds and stock of every branch counts.
      s.bind_all(company_id, branch_id, cart.dump(), since);
      // Skipped duplicates do not count toward the four, so a section can read many rows to fill
      // its picks.
      while (s.step() && picked.size() < kPerSection) {
        const std::int64_t id = s.int_at(0);
        if (std::find(offered.begin(), offered.end(), id) != offered.end()) continue;
        picked.push_back(id);
        offered.push_back(id);
      }
    }
    // A section whose candidates were all offered earlier, or that found none, is not sent at all.
    if (picked.empty()) continue;
    sections.push_back(
        json{{"key", section.key}, {"label", section.label}, {"products", product_records(db, company_id, picked)}});
  }
  return sections;
}

}  // namespace quelmora::service
