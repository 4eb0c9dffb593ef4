// The inventory list as the service pages it: every filter, the search rule, the hidden-branch
// stock test, each sort across pages, bad query values, counts and the summary.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

#include "catalogue/catalogue_fixture.hpp"
#include "common/sql_text.hpp"

namespace quelmora::service::testing {
namespace {

// Six products built so that each filter, search rule and sort key has a product that passes and
// one that fails: a ring with photo, supplier and brand; a chain with a secondary category; a
// bracelet with no stock anywhere; bulk rice; a service that tracks no stock; and earrings that
// end up archived.
class InventoryFilters : public SmallShop {
 protected:
  void SetUp() override {
    // The base SetUp must run first, since owner_, first_ and second_ feed every create call and
    // stock row below.
    SmallShop::SetUp();
    // The supplier exists only so the ring can carry a supplier_id, which makes it the single
    // match for show=with_supplier.
    const auto supplier = svc_.post("/api/suppliers", json{{"name", "Platería Andina"}}, owner_);
    ASSERT_EQ(supplier.status, 201) << supplier.body.dump();
    // The ring has 3 in the first branch and 0 in the second, so it has no stock when only the
    // second branch is visible.
    ring_ = create({{"sku", "AN-1"}, {"name", "Anillo de plata"}, {"brand", "Joyas Sur"},
                    {"categories", json::array({{{"name", "Anillos"}, {"is_primary", true}}})},
                    {"image_url", "https://fotos.example/anillo.jpg"}, {"supplier_id", supplier.body["id"]},
                    {"stocks", json::array({stock(first_, 3), stock(second_, 0)})}});
    // The code "12" lets the search q=0012 show that leading zeros are dropped, and "Oro" is a
    // non-primary category that the category filter must still match.
    chain_ = create({{"sku", "12"}, {"name", "Cadena oro"},
                     {"categories", json::array({{{"name", "Cadenas"}, {"is_primary", true}},
                                                 {{"name", "Oro"}, {"is_primary", false}}})},
                     {"stocks", json::array({stock(first_, 0), stock(second_, 5)})}});
    // The Ñ in the name and the accent on the brand feed the folded searches q=NANDU and q=ámbar;
    // the category is given as a plain string rather than the categories array.
    bracelet_ = create({{"sku", "PU-1"}, {"name", "Pulsera Ñandú"}, {"brand", "Ámbar"}, {"category", "Pulseras"},
                        {"stocks", json::array({stock(first_, 0), stock(second_, 0)})}});
    // A bulk product with a fractional quantity, and a stock row for the first branch only, so its
    // record lists exactly one branch.
    rice_ = create({{"sku", "GR-1"}, {"name", "Arroz a granel"}, {"sale_mode", "bulk"}, {"sale_unit", "kg"},
                    {"stocks", json::array({stock(first_, 2.5)})}});
    // This product does not track stock and has no stock rows; the cases expect it under both
    // show=with_stock and show=no_stock.
    service_ = create({{"sku", "SV-1"}, {"name", "Servicio de grabado"}, {"tracks_stock", false}});
    earrings_ = create({{"sku", "AR-1"}, {"name", "Aros perla"}, {"category", "Aros"},
                        {"stocks", json::array({stock(first_, 1)})}});
    // The plain DELETE archives rather than removes: the earrings later appear under
    // scope=archived and in the archived count. Permanent removal uses the /permanent path
    // instead.
    ASSERT_EQ(del("/api/products/" + std::to_string(earrings_), owner_).status, 200);
  }

  json list(const std::string& query, const std::string& token = "") {
    // An empty token means the owner's token. The body is returned even on a failed status, so the
    // caller's checks still report what came back.
    const auto a = svc_.get("/api/products?" + query, token.empty() ? owner_ : token);
    EXPECT_EQ(a.status, 200) << query << " " << a.body.dump();
    return a.body;
  }

  std::int64_t ring_, chain_, bracelet_, rice_, service_, earrings_;
};

// hidden_here counts products that match the other filters but have no stock in the visible
// branches. With only the second branch, the ring (0), the bracelet (0) and the rice (no row
// there) drop out: 3 hidden, leaving the chain and the service. Adding show=no_stock brings those
// three back and hides none.
TEST_F(InventoryFilters, EachFilterKeepsExactlyItsProducts) {
  const std::string second = std::to_string(second_);
  struct Case {
    std::string query;
    std::set<std::int64_t> expected;
    std::int64_t hidden_here;
  };
  const std::vector<Case> cases{
      {"", {ring_, chain_, bracelet_, rice_, service_}, 0},
      {"scope=archived", {earrings_}, 0},
      {"scope=all", {ring_, chain_, bracelet_, rice_, service_, earrings_}, 0},
      {"category=Oro", {chain_}, 0},  // a secondary category counts
      {"category=Anillos", {ring_}, 0},
      {"category=Aros", {}, 0},  // archived products stay in their tab
      {"show=with_stock", {ring_, chain_, rice_, service_}, 0},
      {"show=no_stock", {bracelet_, service_}, 0},
      {"show=with_photo", {ring_}, 0},
      {"show=no_photo", {chain_, bracelet_, rice_, service_}, 0},
      {"show=with_supplier", {ring_}, 0},
      {"show=no_supplier", {chain_, bracelet_, rice_, service_}, 0},
      {"q=plata%20anillo", {ring_}, 0},   // every word, in any order
      {"q=0012", {chain_}, 0},           // leading zeros of the search ignored
      {"q=NANDU", {bracelet_}, 0},       // accents and case folded
      {"q=%C3%A1mbar", {bracelet_}, 0},  // the brand
      {"q=an-1", {ring_}, 0},            // the code
      {"q=plata%20cadena", {}, 0},
      // Only the warehouse visible: stock counted there; what has none there is counted apart.
      {"branches=" + second, {chain_, service_}, 3},
      {"branches=" + second + "&show=no_stock", {ring_, bracelet_, rice_, service_}, 0},
      {"branches=" + second + "&category=Anillos", {}, 1},
  };
  for (const auto& c : cases) {
    const json answer = list(c.query);
    EXPECT_EQ(ids_of(answer), c.expected) << c.query;
    // total must equal the set size, which assumes every case fits on the default first page.
    EXPECT_EQ(answer["total"], c.expected.size()) << c.query;
    EXPECT_EQ(answer["hidden_here"], c.hidden_here) << c.query;
  }
}

// The category chips come from the scope alone: a search and a category filter that together match
// nothing still list all four active categories, in order. The archived scope lists only the
// earrings' category.
TEST_F(InventoryFilters, ChipsNameTheScopesCategoriesBeforeChipAndSearch) {
  EXPECT_EQ(list("q=arroz&category=Oro")["categories"], json::array({"Anillos", "Cadenas", "Oro", "Pulseras"}));
  EXPECT_EQ(list("scope=archived")["categories"], json::array({"Aros"}));
  EXPECT_EQ(list("scope=all")["categories"], json::array({"Anillos", "Aros", "Cadenas", "Oro", "Pulseras"}));
}

TEST_F(InventoryFilters, RecordsCarryStockPerBranchAndTotal) {
  const json answer = list("q=arroz");
  ASSERT_EQ(answer["items"].size(), 1u);
  const json& rice = answer["items"][0];
  // The bulk stock reads 2.5 in its sale unit, the same figure that was posted at creation.
  EXPECT_EQ(rice["total_stock"], 2.5);
  EXPECT_EQ(rice["sale_unit"], "kg");
  ASSERT_EQ(rice["stocks"].size(), 1u);
  EXPECT_EQ(rice["stocks"][0]["branch_id"], first_);
  EXPECT_EQ(rice["stocks"][0]["quantity"], 2.5);
  // Only the branch's name being present is checked, not its value.
  EXPECT_FALSE(rice["stocks"][0]["branch_name"].get<std::string>().empty());
}

TEST_F(InventoryFilters, BadValuesAnswer422NamingTheField) {
  // Each bad parameter is rejected on its own with 422, and detail[0].loc names it as ["query",
  // field]. page must be a number of at least 1, page_size 0 and 201 are both refused, and
  // branches must be ids with no empty item between commas.
  for (const auto& [query, field] : std::vector<std::pair<std::string, std::string>>{
           {"sort=cheapest", "sort"},
           {"scope=deleted", "scope"},
           {"show=sold", "show"},
           {"page=0", "page"},
           {"page=abc", "page"},
           {"page_size=201", "page_size"},
           {"page_size=0", "page_size"},
           {"branches=1,,2", "branches"},
           {"branches=uno", "branches"},
       }) {
    const auto a = svc_.get("/api/products?" + query, owner_);
    ASSERT_EQ(a.status, 422) << query;
    EXPECT_EQ(a.body["detail"][0]["loc"], json::array({"query", field})) << query;
    EXPECT_FALSE(a.body["detail"][0]["msg"].get<std::string>().empty());
  }
}

TEST_F(InventoryFilters, AnotherShopsBranchIsNotAFilter) {
  // Company 1 is the demo shop that InventoryOrder pages through. A branch of another company
  // answers 404 from both the list and the summary, rather than an empty result.
  const auto demo_branch = *db_->scalar("SELECT id FROM branches WHERE company_id = 1 LIMIT 1");
  EXPECT_EQ(svc_.get("/api/products?branches=" + std::to_string(demo_branch), owner_).status, 404);
  EXPECT_EQ(svc_.get("/api/products/summary?branches=" + std::to_string(demo_branch), owner_).status, 404);
}

TEST_F(InventoryFilters, SupplierFiltersAndSummaryAreTheOwners) {
  // The demo shop's cashier may filter by stock, but the supplier filters and the summary answer
  // 403.
  const std::string cashier = svc_.login("caja@tienda-demo.cl");
  EXPECT_EQ(svc_.get("/api/products?show=with_supplier", cashier).status, 403);
  EXPECT_EQ(svc_.get("/api/products?show=no_supplier", cashier).status, 403);
  EXPECT_EQ(svc_.get("/api/products/summary", cashier).status, 403);
  EXPECT_EQ(svc_.get("/api/products?show=with_stock", cashier).status, 200);
}

TEST_F(InventoryFilters, CountsSplitActiveAndArchived) {
  const auto a = svc_.get("/api/products/counts", owner_);
  ASSERT_EQ(a.status, 200);
  // The five products created active, and the earrings that SetUp archived.
  EXPECT_EQ(a.body, (json{{"active", 5}, {"archived", 1}}));
}

// The list reads totals, stock sums and folded search text that the database keeps beside each
// product; after archiving, restoring, renaming, a stock edit and a permanent deletion they still
// equal what counting from scratch gives.
TEST_F(InventoryFilters, KeptFiguresFollowEveryChange) {
  // SCOPED_TRACE tags every failure inside with the step just taken. Each call compares the
  // service's counts and list totals with fresh COUNTs, and checks that no product's stock_total
  // differs from the sum of its product_stock rows.
  auto expect_kept_figures_true = [&](const char* after) {
    SCOPED_TRACE(after);
    const auto counts = svc_.get("/api/products/counts", owner_).body;
    EXPECT_EQ(counts["active"], *db_->scalar("SELECT COUNT(*) FROM products WHERE company_id = ? AND is_active = 1", company_));
    EXPECT_EQ(counts["archived"], *db_->scalar("SELECT COUNT(*) FROM products WHERE company_id = ? AND is_active = 0", company_));
    EXPECT_EQ(list("")["total"], counts["active"]);
    EXPECT_EQ(list("scope=archived")["total"], counts["archived"]);
    EXPECT_EQ(list("scope=all")["total"], counts["active"].get<std::int64_t>() + counts["archived"].get<std::int64_t>());
    EXPECT_EQ(*db_->scalar("SELECT COUNT(*) FROM products p WHERE stock_total <> "
                           "(SELECT COALESCE(SUM(quantity), 0) FROM product_stock WHERE product_id = p.id)"),
              0);
  };
  expect_kept_figures_true("creation");

  ASSERT_EQ(svc_.patch("/api/products/" + std::to_string(chain_), json{{"is_active", false}}, owner_).status, 200);
  expect_kept_figures_true("archiving");
  // The archived earrings are made active again through the same PATCH field.
  ASSERT_EQ(svc_.patch("/api/products/" + std::to_string(earrings_), json{{"is_active", true}}, owner_).status, 200);
  expect_kept_figures_true("restoring");
  // The permanent deletion answers 204 and removes the row, so the chain leaves both counts.
  ASSERT_EQ(del("/api/products/" + std::to_string(chain_) + "/permanent", owner_).status, 204);
  expect_kept_figures_true("permanent deletion");

  // Renames the ring and sets its first-branch stock to 7; previous_quantity carries the 3 the
  // ring was created with.
  const auto edited = svc_.patch("/api/products/" + std::to_string(ring_),
                                 json{{"name", "Sortija de acero"},
                                      {"stocks", json::array({{{"branch_id", first_}, {"quantity", 7},
                                                               {"previous_quantity", 3}, {"reorder_point", nullptr}}})}},
                                 owner_);
  ASSERT_EQ(edited.status, 200) << edited.body.dump();
  expect_kept_figures_true("a stock edit");
  // This writes the stock straight to the table without the service (7 becomes 5), so stock_total
  // only stays equal if the database keeps it.
  db_->run("UPDATE product_stock SET quantity = quantity - 2 WHERE product_id = ? AND branch_id = ?", ring_, first_);
  expect_kept_figures_true("a stock change by any other path");
  // Naming every branch of the shop must give the same no_stock total as naming none.
  EXPECT_EQ(list("show=no_stock")["total"], list("show=no_stock&branches=" + std::to_string(first_) + "," +
                                                 std::to_string(second_))["total"]);

  // The new name is found, folded; the old one no longer is.
  EXPECT_EQ(ids_of(list("q=SORTIJA")), std::set<std::int64_t>{ring_});
  // The ring still has the category Anillos, so an empty result here also shows that the search
  // does not look at category names.
  EXPECT_TRUE(ids_of(list("q=anillo")).empty());
}

TEST_F(InventoryFilters, SummaryAddsUpTheFilteredProductsInTheVisibleBranches) {
  // Costs and weights that make every figure distinct.
  ASSERT_EQ(svc_.patch("/api/products/" + std::to_string(ring_), json{{"cost", 8000}, {"measurement_value", 2.5},
                                                                       {"measurement_unit", "g"}}, owner_).status, 200);
  ASSERT_EQ(svc_.patch("/api/products/" + std::to_string(chain_), json{{"cost", 20000}}, owner_).status, 200);
  ASSERT_EQ(svc_.patch("/api/products/" + std::to_string(rice_), json{{"cost", 999}}, owner_).status, 200);

  const auto all = svc_.get("/api/products/summary", owner_);
  ASSERT_EQ(all.status, 200) << all.body.dump();
  EXPECT_EQ(all.body["product_count"], 5);
  EXPECT_EQ(all.body["composition"], (json{{"weighted", 1}, {"bulk", 1}, {"undefined", 3}}));
  // Only piece stock is summed: ring 3 and chain 5. The bracelet has 0, and the bulk rice is left
  // out.
  EXPECT_EQ(all.body["pieces_total"], 3 + 5);
  // 3 × 8000 + 5 × 20000 + 2.5 kg × 999 (2497.5, rounded once to 2498)
  EXPECT_EQ(all.body["value_total"], 24000 + 100000 + 2498);
  // Per-branch pieces and value, keyed by branch id. The first branch holds the ring and the rice,
  // and the second holds only the chain.
  std::map<std::int64_t, std::pair<std::int64_t, std::int64_t>> by_branch;
  for (const auto& b : all.body["branches"]) by_branch[b["branch_id"]] = {b["pieces"], b["value"]};
  EXPECT_EQ(by_branch[first_], std::make_pair(std::int64_t{3}, std::int64_t{24000 + 2498}));
  EXPECT_EQ(by_branch[second_], std::make_pair(std::int64_t{5}, std::int64_t{100000}));
  // The ring's 2.5 g per piece times 3 pieces gives 7.5 g under its primary category. The rice has
  // no category, so its 2.5 kg is filed under the shop's default label.
  EXPECT_EQ(all.body["weights"], json::array({{{"category", "Anillos"}, {"unit", "g"}, {"amount", 7.5}},
                                              {{"category", "Sin categoría"}, {"unit", "kg"}, {"amount", 2.5}}}));

  // Only the warehouse: the first branch's stock is out of every figure.
  const auto warehouse = svc_.get("/api/products/summary?branches=" + std::to_string(second_), owner_);
  ASSERT_EQ(warehouse.status, 200);
  // The same branch rule as the list applies: the ring has 0 in the warehouse and so is counted
  // neither here nor in the weights.
  EXPECT_EQ(warehouse.body["product_count"], 2);  // the chain and the service
  EXPECT_EQ(warehouse.body["pieces_total"], 5);
  EXPECT_EQ(warehouse.body["value_total"], 100000);
  EXPECT_EQ(warehouse.body["branches"].size(), 1u);
  EXPECT_EQ(warehouse.body["weights"], json::array());
}

// The demo shop: a few hundred products, paged through under every order.
class InventoryOrder : public ::testing::Test {
 protected:
  // Members initialise in declaration order, and svc_ must exist before the owner_ and db_
  // initialisers call it.
  RunningService svc_;
  std::string owner_ = svc_.login("duena@tienda-demo.cl");
  std::unique_ptr<Db> db_ = svc_.open_db();

  // One row per active product, holding exactly the keys that the sorts below compare. category is
  // empty when the LEFT JOIN finds none.
  struct Row {
    std::int64_t id;
    std::string name, created_at;
    std::optional<std::string> category;
    std::int64_t price;
    double stock;
  };

  // The update must run before any paging. 1 + id % 20 gives only twenty distinct times, so ids 1
  // and 21 both get day 2 and only the id settles their order. Bulk stock sums are divided by
  // 1000.0 before they are compared with piece counts.
  std::vector<Row> rows() {
    // Spread creation times and add ties so that the id breaks them.
    db_->run("UPDATE products SET created_at = printf('2026-01-%02dT10:00:00Z', 1 + id % 20) WHERE company_id = 1");
    std::vector<Row> out;
    Stmt s = db_->prepare(R"sql(
SELECT p.id, p.name, p.created_at, c.name, p.price,
       CASE WHEN p.sale_mode = 'bulk'
            THEN (SELECT COALESCE(SUM(quantity), 0) FROM product_stock WHERE product_id = p.id) / 1000.0
            ELSE (SELECT COALESCE(SUM(quantity), 0) FROM product_stock WHERE product_id = p.id) END
FROM products p LEFT JOIN categories c ON c.id = p.category_id
WHERE p.company_id = 1 AND p.is_active = 1)sql");
    while (s.step()) {
      out.push_back({s.int_at(0), s.text_at(1), s.text_at(2), s.opt_text_at(3), s.int_at(4), s.real_at(5)});
    }
    return out;
  }

  // Walks the pages from 1 until the current page reaches the reported page count. A non-200
  // answer ends the walk instead of looping. With zero pages, the first page already ends it.
  std::vector<std::int64_t> paged(const std::string& sort, std::int64_t page_size) {
    std::vector<std::int64_t> ids;
    for (int page = 1;; ++page) {
      const auto a = svc_.get("/api/products?sort=" + sort + "&page_size=" + std::to_string(page_size) +
                                  "&page=" + std::to_string(page),
                              owner_);
      EXPECT_EQ(a.status, 200) << a.body.dump();
      if (a.status != 200) break;
      for (const auto& item : a.body["items"]) ids.push_back(item["id"]);
      if (page >= a.body["pages"].get<int>()) break;
    }
    return ids;
  }
};

TEST_F(InventoryOrder, EverySortPagesThroughTheWholeCatalogueInItsOrder) {
  auto all = rows();
  // More than 150 rows at 37 per page means at least five pages, with a partly filled last page.
  ASSERT_GT(all.size(), 150u);
  auto natural = [](const std::string& a, const std::string& b) { return compare_natural_es(a, b); };
  using Less = std::function<bool(const Row&, const Row&)>;
  // Each comparator ends on the id, so the order is total. The descending sorts swap the operands,
  // which makes recent and priceDesc also break ties by descending id. Both stock sorts break ties
  // by ascending id. The category sort puts rows with a category first, then compares category,
  // name and id.
  const std::vector<std::pair<std::string, Less>> sorts{
      {"recent", [](const Row& a, const Row& b) { return std::tie(b.created_at, b.id) < std::tie(a.created_at, a.id); }},
      {"oldest", [](const Row& a, const Row& b) { return std::tie(a.created_at, a.id) < std::tie(b.created_at, b.id); }},
      {"name",
       [&](const Row& a, const Row& b) {
         const int c = natural(a.name, b.name);
         return c != 0 ? c < 0 : a.id < b.id;
       }},
      {"priceDesc", [](const Row& a, const Row& b) { return std::tie(b.price, b.id) < std::tie(a.price, a.id); }},
      {"priceAsc", [](const Row& a, const Row& b) { return std::tie(a.price, a.id) < std::tie(b.price, b.id); }},
      {"stockDesc", [](const Row& a, const Row& b) { return a.stock != b.stock ? a.stock > b.stock : a.id < b.id; }},
      {"stockAsc", [](const Row& a, const Row& b) { return a.stock != b.stock ? a.stock < b.stock : a.id < b.id; }},
      {"category",
       [&](const Row& a, const Row& b) {
         if (a.category.has_value() != b.category.has_value()) return a.category.has_value();
         if (a.category && *a.category != *b.category) return natural(*a.category, *b.category) < 0;
         const int c = natural(a.name, b.name);
         return c != 0 ? c < 0 : a.id < b.id;
       }},
  };
  for (const auto& [key, less] : sorts) {
    // Because each order is total, std::sort gives a single result even though it is unstable, and
    // the previous sort left in all has no effect.
    std::sort(all.begin(), all.end(), less);
    std::vector<std::int64_t> expected;
    for (const auto& r : all) expected.push_back(r.id);
    EXPECT_EQ(paged(key, 37), expected) << key;
  }
}

// By default the answer is page 1 at 100 per page, with pages = ceil(total / 100); for example,
// 250 products give 3 pages. A page past the end answers 200 with no items but still reports the
// total.
TEST_F(InventoryOrder, PagesReportTheirPlaceAndSize) {
  const auto total = *db_->scalar("SELECT COUNT(*) FROM products WHERE company_id = 1 AND is_active = 1");
  const auto first = svc_.get("/api/products", owner_);
  ASSERT_EQ(first.status, 200);
  EXPECT_EQ(first.body["page"], 1);
  EXPECT_EQ(first.body["page_size"], 100);
  EXPECT_EQ(first.body["items"].size(), static_cast<std::size_t>(std::min<std::int64_t>(total, 100)));
  EXPECT_EQ(first.body["total"], total);
  EXPECT_EQ(first.body["pages"], (total + 99) / 100);
  const auto beyond = svc_.get("/api/products?page=" + std::to_string((total + 99) / 100 + 1), owner_);
  ASSERT_EQ(beyond.status, 200);
  EXPECT_TRUE(beyond.body["items"].empty());
  EXPECT_EQ(beyond.body["total"], total);
  // A narrowed list counts in the pass that picks its page; past its end it still says how many.
  const auto narrowed = svc_.get("/api/products?show=with_stock&page_size=1", owner_);
  ASSERT_EQ(narrowed.status, 200);
  const auto narrowed_total = narrowed.body["total"].get<std::int64_t>();
  ASSERT_GT(narrowed_total, 1);
  const auto narrowed_beyond =
      svc_.get("/api/products?show=with_stock&page_size=1&page=" + std::to_string(narrowed_total + 1), owner_);
  EXPECT_TRUE(narrowed_beyond.body["items"].empty());
  EXPECT_EQ(narrowed_beyond.body["total"], narrowed_total);
  // With a page size of 1, the page count equals the narrowed total.
  EXPECT_EQ(narrowed_beyond.body["pages"], narrowed_total);
}

TEST(NaturalOrder, SpanishReadersOrder) {
  // Numbers compare by value (2 before 10), a shorter prefix comes first, Á sorts as A, Ñ falls
  // between N and O, leading zeros and case are ignored, and the empty string comes before any
  // text.
  const std::vector<std::pair<std::string, std::string>> ascending{
      {"Anillo 2", "Anillo 10"},  {"anillo", "Anillo 1"},  {"Árbol", "Azúcar"},   {"Nube", "Ñandú"},
      {"Ñandú", "Oso"},           {"Talla 9", "talla 010"}, {"lápiz", "Lapiz B"}, {"", "a"},
  };
  for (const auto& [a, b] : ascending) {
    EXPECT_LT(compare_natural_es(a, b), 0) << a << " < " << b;
    EXPECT_GT(compare_natural_es(b, a), 0) << b << " > " << a;
  }
  // Texts that differ only in case, accents or leading zeros compare equal, which is why the sorts
  // above need the id to settle ties.
  EXPECT_EQ(compare_natural_es("ÁRBOL", "arbol"), 0);
  EXPECT_EQ(compare_natural_es("Talla 007", "talla 7"), 0);
}

}  // namespace
}  // namespace quelmora::service::testing
