// What the counter reads from the service: the POS catalogue, the suggestions beside a cart, the
// sellers of a branch and the count of the day's sales, each limited to the caller's company.

#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "common/local_day.hpp"
#include "common/money.hpp"
#include "common/rut.hpp"
#include "demo/seed_catalogue.hpp"
#include "selling/cart_pricing.hpp"
#include "support/support.hpp"

namespace quelmora::service::testing {
namespace {

// Reads "YYYY-MM-DDTHH:MM:SSZ" into a tm; any other shape fails the expectation of six fields. tm
// counts years from 1900 and months from 0, so "2026-01-15T03:00:00Z" becomes year 126 and month
// 0. timegm then reads it as UTC, not local time.
TimePoint parse_utc(const std::string& text) {
  std::tm tm{};
  EXPECT_EQ(sscanf(text.c_str(), "%d-%d-%dT%d:%d:%dZ", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour, &tm.tm_min,
                   &tm.tm_sec),
            6)
      << text;
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  return std::chrono::system_clock::from_time_t(timegm(&tm));
}

// A second shop, registered the way a new owner does; answers its owner's token.
std::string register_other_shop(RunningService& svc, const std::string& email = "otra@tienda.cl") {
  // Registers through the public endpoint, so the new company, branch and owner are created
  // exactly as for a real sign-up.
  const auto answer = svc.post("/api/auth/register", json{{"company_name", "Otra Tienda"},
                                                          {"company_rut", format_rut(12345678)},
                                                          {"full_name", "Olga Tapia"},
                                                          {"email", email},
                                                          {"password", "Otra2026!"},
                                                          {"accepted_terms", true}});
  EXPECT_EQ(answer.status, 201) << answer.body.dump();
  // value yields an empty token when the answer has none, so a failed registration shows up as the
  // failed status check above rather than as an exception.
  return answer.body.value("access_token", "");
}

// Members are initialised in declaration order: svc_ must exist before the two logins and the
// database handle use it.
class Counter : public ::testing::Test {
 protected:
  RunningService svc_;
  std::string cashier_ = svc_.login("caja@tienda-demo.cl");
  std::string owner_ = svc_.login("duena@tienda-demo.cl");
  std::unique_ptr<Db> db_ = svc_.open_db();

  // Dereferences the lookup unchecked, so the branch name must exist in the seeded data.
  std::int64_t branch(const char* name) {
    return *db_->scalar("SELECT id FROM branches WHERE name = ?", name);
  }
  json catalog(const std::string& token) {
    const auto answer = svc_.get("/api/products/pos-catalog", token);
    EXPECT_EQ(answer.status, 200) << answer.body.dump();
    return answer.body;
  }
  RunningService::Answer suggestions(const json& body, const std::string& token) {
    return svc_.post("/api/products/pos-suggestions", body, token);
  }
};

TEST_F(Counter, CatalogueListsActiveAndArchivedProductsWithStockPerBranch) {
  const json c = catalog(cashier_);
  // Company 1 is the demo shop the cashier belongs to; the catalogue must list every one of its
  // active products.
  const auto active = *db_->scalar("SELECT COUNT(*) FROM products WHERE company_id = 1 AND is_active = 1");
  ASSERT_EQ(c["products"].size(), static_cast<std::size_t>(active));
  ASSERT_EQ(c["archived"].size(), 3u);
  for (const auto& p : c["products"]) EXPECT_TRUE(p["is_active"].get<bool>()) << p["name"];
  for (const auto& p : c["archived"]) {
    EXPECT_FALSE(p["is_active"].get<bool>()) << p["name"];
    EXPECT_FALSE(p["barcode"].get<std::string>().empty());
  }
  // The shop's margins stay with the owner's screens.
  EXPECT_EQ(c.dump().find("cost"), std::string::npos);

  // Every stock row, exactly: units as whole numbers, bulk quantities in the product's unit.
  Stmt s = db_->prepare(
      "SELECT ps.product_id, ps.branch_id, ps.quantity, ps.reserved_quantity, p.sale_mode FROM product_stock ps "
      "JOIN products p ON p.id = ps.product_id WHERE p.is_active = 1");
  // Maps each (product, branch) pair to its stored quantity and reserved quantity, in the
  // database's own units.
  std::map<std::pair<std::int64_t, std::int64_t>, std::pair<std::int64_t, std::int64_t>> stored;
  std::map<std::int64_t, std::string> modes;
  while (s.step()) {
    stored[{s.int_at(0), s.int_at(1)}] = {s.int_at(2), s.int_at(3)};
    modes[s.int_at(0)] = s.text_at(4);
  }
  std::size_t rows = 0;
  bool saw_fraction = false;
  for (const auto& p : c["products"]) {
    const auto id = p["id"].get<std::int64_t>();
    for (const auto& st : p["stocks"]) {
      const auto key = std::make_pair(id, st["branch_id"].get<std::int64_t>());
      ASSERT_TRUE(stored.count(key)) << p["name"];
      const double q = st["quantity"].get<double>();
      const double r = st["reserved_quantity"].get<double>();
      if (modes[id] == "bulk") {
        // Weighed stock is stored in thousandths, so 1.5 kg in the answer must match 1500 stored.
        // llround absorbs floating error such as 1.4999999.
        EXPECT_EQ(std::llround(q * 1000), stored[key].first) << p["name"];
        EXPECT_EQ(std::llround(r * 1000), stored[key].second) << p["name"];
        saw_fraction = saw_fraction || q != std::floor(q);
      } else {
        // Unit stock must be sent as a JSON integer, not as a number that merely looks whole.
        EXPECT_TRUE(st["quantity"].is_number_integer()) << p["name"];
        EXPECT_EQ(st["quantity"].get<std::int64_t>(), stored[key].first) << p["name"];
        EXPECT_EQ(st["reserved_quantity"].get<std::int64_t>(), stored[key].second) << p["name"];
      }
      ++rows;
    }
  }
  // Every listed stock row was found in the database, and the counts match, so no row is missing
  // and none is listed twice.
  EXPECT_EQ(rows, stored.size());
  // At least one weighed stock must have a fractional quantity; otherwise the thousandths
  // conversion would go untested.
  EXPECT_TRUE(saw_fraction);
}

TEST_F(Counter, CatalogueRecordsCarryWhatTheCounterReads) {
  const json c = catalog(cashier_);
  const json* bulk = nullptr;
  const json* variant = nullptr;
  const json* branded = nullptr;
  for (const auto& p : c["products"]) {
    // The first weighed product and the first variant are picked, plus one product by name for
    // exact field checks.
    if (p["sale_mode"] == "bulk" && !bulk) bulk = &p;
    if (!p["variant_group_id"].is_null() && !variant) variant = &p;
    if (p["name"] == "Leche entera 1 L Los Alerces") branded = &p;
  }
  ASSERT_TRUE(bulk && variant && branded);
  EXPECT_EQ((*bulk)["sale_unit"], "kg");
  EXPECT_EQ((*branded)["brand"], "Los Alerces");
  EXPECT_EQ((*branded)["category"], "Lácteos");
  EXPECT_TRUE((*branded)["tracks_stock"].get<bool>());
  // rfind from position 0 returning 0 means the SKU starts with "LAC-".
  EXPECT_EQ((*branded)["sku"].get<std::string>().rfind("LAC-", 0), 0u);
  EXPECT_EQ((*branded)["barcode"].get<std::string>().size(), 13u);
  EXPECT_TRUE((*branded)["price"].is_number_integer());
  const auto group = (*variant)["variant_group_id"];
  bool group_listed = false;
  for (const auto& g : c["variant_groups"]) {
    // The variant's group must appear in variant_groups with a non-empty name and axis label, so
    // the counter can label the variant.
    if (g["id"] == group) {
      group_listed = true;
      EXPECT_FALSE(g["axis_label"].get<std::string>().empty());
      EXPECT_FALSE(g["name"].get<std::string>().empty());
    }
  }
  EXPECT_TRUE(group_listed);
  EXPECT_FALSE((*variant)["variant_value"].get<std::string>().empty());
}

// A freshly registered shop has no products, archived items or variant groups, and a request
// without a token is refused.
TEST_F(Counter, EachShopSeesOnlyItsOwnCatalogue) {
  const std::string other = register_other_shop(svc_);
  const json theirs = catalog(other);
  EXPECT_TRUE(theirs["products"].empty());
  EXPECT_TRUE(theirs["archived"].empty());
  EXPECT_TRUE(theirs["variant_groups"].empty());
  EXPECT_EQ(svc_.get("/api/products/pos-catalog").status, 401);
}

TEST_F(Counter, CategoriesAreTheShopsOwnNamesInSpanishOrder) {
  const auto ours = svc_.get("/api/products/categories", cashier_);
  ASSERT_EQ(ours.status, 200) << ours.body.dump();
  std::set<std::string> seeded;
  for (const auto& category : demo::categories()) seeded.emplace(category.name);
  const auto names = ours.body.get<std::vector<std::string>>();
  // Comparing as sets checks the names match the seeded categories regardless of their order.
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), seeded);
  // Accents do not push a name to the end: "Lácteos" comes before "Librería".
  const auto at = [&](const std::string& name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
  EXPECT_LT(at("Lácteos"), at("Librería"));
  EXPECT_LT(at("Abarrotes"), at("Bebidas"));

  const std::string other = register_other_shop(svc_);
  EXPECT_EQ(svc_.get("/api/products/categories", other).body, json::array());
  EXPECT_EQ(svc_.get("/api/products/categories").status, 401);
}

TEST_F(Counter, SuggestionsOfferOnlySellableProductsOutsideTheCart) {
  const std::int64_t main = branch("Casa Matriz");
  std::vector<std::int64_t> cart;
  for (const char* name : {"Leche entera 1 L Los Alerces", "Arroz grado 1 1 kg Don Aurelio"}) {
    cart.push_back(*db_->scalar("SELECT id FROM products WHERE name = ?", name));
  }
  // Nothing left at the counter: never offered there, whatever it sold.
  const auto empty_here = *db_->scalar("SELECT id FROM products WHERE name = 'Leche descremada 1 L Los Alerces'");
  db_->run("UPDATE product_stock SET quantity = 0, reserved_quantity = 0 WHERE product_id = ? AND branch_id = ?",
           empty_here, main);
  const json body{{"product_ids", cart}, {"branch_id", main}};
  const auto answer = suggestions(body, cashier_);
  ASSERT_EQ(answer.status, 200) << answer.body.dump();
  const json& sections = answer.body["sections"];
  ASSERT_FALSE(sections.empty());

  std::set<std::int64_t> seen;
  for (const auto& section : sections) {
    EXPECT_FALSE(section["label"].get<std::string>().empty());
    EXPECT_FALSE(section["products"].empty()) << section["key"];
    for (const auto& p : section["products"]) {
      const auto id = p["id"].get<std::int64_t>();
      SCOPED_TRACE(p["name"].get<std::string>());
      // insert reports false for an id already seen, catching a product offered in two sections.
      EXPECT_TRUE(seen.insert(id).second) << "offered twice";
      EXPECT_EQ(std::count(cart.begin(), cart.end(), id), 0);
      EXPECT_NE(id, empty_here);
      EXPECT_TRUE(p["is_active"].get<bool>());
      EXPECT_EQ(p.dump().find("cost"), std::string::npos);
      // Products that do not track stock skip the free-stock check.
      if (!p["tracks_stock"].get<bool>()) continue;
      double free_here = 0;
      for (const auto& st : p["stocks"]) {
        // Free stock counts only the requested branch: quantity minus reserved there. Stock
        // elsewhere does not make a product sellable at this counter.
        if (st["branch_id"] == main) free_here = st["quantity"].get<double>() - st["reserved_quantity"].get<double>();
      }
      EXPECT_GT(free_here, 0);
    }
  }
  // The same cart gets the same answer.
  EXPECT_EQ(suggestions(body, cashier_).body, answer.body);
}

TEST_F(Counter, SuggestionsFollowTheShopsSwitches) {
  const std::int64_t main = branch("Casa Matriz");
  const auto milk = *db_->scalar("SELECT id FROM products WHERE name = 'Leche entera 1 L Los Alerces'");
  const json body{{"product_ids", json::array({milk})}, {"branch_id", main}};
  auto keys = [&] {
    std::vector<std::string> out;
    const auto answer = suggestions(body, cashier_);
    EXPECT_EQ(answer.status, 200) << answer.body.dump();
    for (const auto& s : answer.body["sections"]) out.push_back(s["key"]);
    return out;
  };
  // The three sections come back in this order with all switches at their defaults.
  EXPECT_EQ(keys(), (std::vector<std::string>{"combina", "destacados", "por_rotar"}));
  // Each update replaces the whole settings object, so each step turns off only the switch it
  // names.
  db_->run(R"(UPDATE companies SET settings = '{"pos_suggest_rotar_enabled": false}' WHERE id = 1)");
  EXPECT_EQ(keys(), (std::vector<std::string>{"combina", "destacados"}));
  db_->run(R"(UPDATE companies SET settings = '{"pos_suggestions_enabled": false}' WHERE id = 1)");
  EXPECT_TRUE(keys().empty());
  // An empty cart has nothing to go with.
  db_->run("UPDATE companies SET settings = '{}' WHERE id = 1");
  // With settings reset, an empty cart still gets no sections.
  EXPECT_TRUE(suggestions(json{{"product_ids", json::array()}, {"branch_id", main}}, cashier_).body["sections"].empty());
}

TEST_F(Counter, SuggestionsRefuseBadCartsAndOtherShopsBranches) {
  const std::string other = register_other_shop(svc_);
  // The shop just registered is the newest, so its branch has the largest id.
  const auto their_branch = *db_->scalar("SELECT MAX(id) FROM branches");
  // A branch of another shop is answered as not found, not as forbidden.
  EXPECT_EQ(suggestions(json{{"product_ids", json::array({1})}, {"branch_id", their_branch}}, cashier_).status, 404);
  // Product ids given as a string, a non-integer inside the array, or a non-integer branch id are
  // all validation errors.
  EXPECT_EQ(suggestions(json{{"product_ids", "1,2"}, {"branch_id", 1}}, cashier_).status, 422);
  EXPECT_EQ(suggestions(json{{"product_ids", json::array({json(1), json("x")})}, {"branch_id", 1}}, cashier_).status, 422);
  EXPECT_EQ(suggestions(json{{"product_ids", json::array({1})}, {"branch_id", "uno"}}, cashier_).status, 422);
  // The demo shop's products in another shop's cart suggest nothing of the demo shop.
  const auto theirs = suggestions(json{{"product_ids", json::array({1, 2, 3})}, {"branch_id", their_branch}}, other);
  ASSERT_EQ(theirs.status, 200);
  EXPECT_TRUE(theirs.body["sections"].empty()) << theirs.body.dump();
}

TEST_F(Counter, SellersOfABranchAreItsCashiersAndTheOwners) {
  // The cashier of Casa Matriz asks about her own branch; only an owner asks about another one.
  auto names = [&](std::int64_t branch_id, const std::string& token) {
    const auto answer = svc_.get("/api/users/sellers?branch_id=" + std::to_string(branch_id), token);
    EXPECT_EQ(answer.status, 200) << answer.body.dump();
    std::vector<std::string> out;
    for (const auto& u : answer.body) {
      EXPECT_TRUE(u.contains("id"));
      out.push_back(u["full_name"].get<std::string>() + "/" + u["role"].get<std::string>());
    }
    return out;
  };
  const std::int64_t main = branch("Casa Matriz");
  const std::int64_t centre = branch("Sucursal Centro");
  // The owners appear for every branch, while the cashier appears only for the branch that is
  // hers.
  EXPECT_EQ(names(main, cashier_),
            (std::vector<std::string>{"Daniela Ortiz/owner", "Matías Fuentes/cashier", "Rocío Vera/owner"}));
  EXPECT_EQ(names(centre, owner_), (std::vector<std::string>{"Daniela Ortiz/owner", "Rocío Vera/owner"}));
  // Deactivating one of the owners removes her from the sellers list.
  db_->run("UPDATE users SET is_active = 0 WHERE email = 'socia@tienda-demo.cl'");
  EXPECT_EQ(names(main, cashier_), (std::vector<std::string>{"Daniela Ortiz/owner", "Matías Fuentes/cashier"}));

  register_other_shop(svc_);
  const auto their_branch = *db_->scalar("SELECT MAX(id) FROM branches");
  // Another shop's branch is not found, a missing branch_id is a validation error, and a
  // non-integer branch_id is refused rather than passed on.
  EXPECT_EQ(svc_.get("/api/users/sellers?branch_id=" + std::to_string(their_branch), cashier_).status, 404);
  EXPECT_EQ(svc_.get("/api/users/sellers", cashier_).status, 422);
  EXPECT_EQ(svc_.get("/api/users/sellers?branch_id=1%20OR%201", cashier_).status, 422);
}

TEST(CartArithmetic, DiscountsAndNet) {
  struct Case {
    std::int64_t base;
    double value;
    bool percent;
    std::int64_t discount;
  };
  // Discounts are clamped to the base (150 % or 15000 off 10000 gives 10000), and halves round up.
  // 12.5 % of 9990 is 1248.75, which gives 1249, and 50 % of 1005 is 502.5, which gives 503.
  for (const auto& c : std::vector<Case>{{10000, 150, true, 10000},
                                         {10000, 15000, false, 10000},
                                         {10000, 10, true, 1000},
                                         {9990, 12.5, true, 1249},  // 1248,75 rounds up
                                         {1005, 50, true, 503},     // a half rounds up
                                         {10000, 0, true, 0},
                                         {0, 10, true, 0},
                                         {5000, 2000, false, 2000}}) {
    EXPECT_EQ(discount_of(c.base, c.value, c.percent), c.discount) << c.base << " " << c.value;
  }
  // net_of takes out 19 % tax: 1000 / 1.19 ≈ 840.34 gives 840, leaving 160 of tax, and 119 / 1.19
  // is exactly 100.
  EXPECT_EQ(net_of(1000), 840);
  EXPECT_EQ(1000 - net_of(1000), 160);
  EXPECT_EQ(net_of(0), 0);
  EXPECT_EQ(net_of(119), 100);
}

class Quote : public Counter {
 protected:
  // SetUp runs after Counter's members are built, so db_ is ready. It fixes round prices: 1000 a
  // kilo for the weighed beans, 10000 for the milk.
  void SetUp() override {
    bulk_ = *db_->scalar("SELECT id FROM products WHERE name = 'Porotos a granel'");
    unit_ = *db_->scalar("SELECT id FROM products WHERE name = 'Leche entera 1 L Los Alerces'");
    db_->run("UPDATE products SET price = 1000 WHERE id = ?", bulk_);
    db_->run("UPDATE products SET price = 10000 WHERE id = ?", unit_);
  }
  RunningService::Answer quote(const json& body, const std::string& token) {
    return svc_.post("/api/sales/quote", body, token);
  }
  // update merges extra into the item, overriding any key it repeats.
  json catalog_item(std::int64_t id, json quantity, json extra = json::object()) {
    json item{{"item_type", "catalog"}, {"product_id", id}, {"quantity", quantity}};
    item.update(extra);
    return item;
  }
  std::int64_t bulk_ = 0;
  std::int64_t unit_ = 0;
};

TEST_F(Quote, PricesComeFromTheCatalogueInWholePesos) {
  struct Case {
    json body;
    std::int64_t total;
  };
  const std::vector<Case> cases{
      // 1,005 kg at $1.000 the kilo.
      {json{{"items", {catalog_item(bulk_, 1.005)}}}, 1005},
      {json{{"items", {catalog_item(bulk_, 0.125)}}}, 125},
      {json{{"items", {catalog_item(unit_, 3)}}}, 30000},
      // A price sent along is not the price.
      {json{{"items", {catalog_item(unit_, 1, {{"unit_price", 1}, {"price", 1}})}}}, 10000},
      {json{{"items", {catalog_item(unit_, 1, {{"discount_value", 150}, {"discount_type", "percent"}})}}}, 0},
      {json{{"items", {catalog_item(unit_, 1, {{"discount_value", 15000}, {"discount_type", "amount"}})}}}, 0},
      // The global discount applies to the sum of the lines after their own discounts.
      {json{{"items", {catalog_item(unit_, 2, {{"discount_value", 5000}, {"discount_type", "amount"}}),
                       catalog_item(bulk_, 1.5)}},
            {"discount_value", 10},
            {"discount_type", "percent"}},
       round_half_away((15000 + 1500) * 90, 100)},
  };
  for (const auto& c : cases) {
    const auto answer = quote(c.body, cashier_);
    ASSERT_EQ(answer.status, 200) << c.body.dump() << answer.body.dump();
    EXPECT_EQ(answer.body["total"], c.total) << c.body.dump();
    const auto total = answer.body["total"].get<std::int64_t>();
    // Net and tax must add back to the total exactly, so rounding is pushed into one of the two.
    EXPECT_EQ(answer.body["net"].get<std::int64_t>() + answer.body["iva"].get<std::int64_t>(), total);
  }
}

TEST_F(Quote, CartsTheShopDoesNotAllowAreRefused) {
  const auto archived = *db_->scalar("SELECT id FROM products WHERE is_active = 0 LIMIT 1");
  register_other_shop(svc_);
  // Refused: no items; a fractional unit quantity; zero; a weighed quantity finer than a gram; a
  // negative one; an archived or unknown product; the same product twice; a negative or unknown
  // discount; points with no customer named; a bad or missing item_type; an item that is not an
  // object.
  const std::vector<json> refused{
      json::object(),
      json{{"items", json::array()}},
      json{{"items", {catalog_item(unit_, 1.5)}}},
      json{{"items", {catalog_item(unit_, 0)}}},
      json{{"items", {catalog_item(bulk_, 1.0005)}}},
      json{{"items", {catalog_item(bulk_, -1)}}},
      json{{"items", {catalog_item(archived, 1)}}},
      json{{"items", {catalog_item(999999, 1)}}},
      json{{"items", {catalog_item(unit_, 1), catalog_item(unit_, 1)}}},
      json{{"items", {catalog_item(unit_, 1, {{"discount_value", -5}})}}},
      json{{"items", {catalog_item(unit_, 1, {{"discount_type", "gratis"}, {"discount_value", 5}})}}},
      json{{"items", {catalog_item(unit_, 1)}}, {"points_redeem", 100}},
      json{{"items", {json{{"item_type", 7}, {"product_id", unit_}, {"quantity", 1}}}}},
      json{{"items", {json{{"product_id", unit_}, {"quantity", 1}}}}},
      json{{"items", json::array({"leche"})}},
  };
  for (const auto& body : refused) EXPECT_EQ(quote(body, cashier_).status, 422) << body.dump();
}

TEST_F(Quote, OpenLinesFollowTheShopsPolicyAndTheCashiersLimit) {
  auto open_line = [](std::int64_t amount) {
    // The description has extra spaces inside and around it, which the quote collapses and trims.
    return json{{"item_type", "open"}, {"description", "  Ajuste   de cadena "}, {"amount", amount}};
  };
  const json two{{"items", {open_line(30000), open_line(20000)}}};
  // Off by default.
  EXPECT_EQ(quote(two, owner_).status, 403);
  db_->run(R"(UPDATE companies SET settings = '{"open_sale_policy": "owner"}' WHERE id = 1)");
  const auto owners = quote(two, owner_);
  ASSERT_EQ(owners.status, 200) << owners.body.dump();
  EXPECT_EQ(owners.body["total"], 50000);
  EXPECT_EQ(owners.body["items"][0]["description"], "Ajuste de cadena");
  EXPECT_EQ(quote(two, cashier_).status, 403);
  // Under the cashier policy the limit applies to the sum of open lines: 30000 + 20000 = 50000
  // passes, while 30000 + 20001 is refused.
  db_->run(R"(UPDATE companies SET settings = '{"open_sale_policy": "cashier", "open_sale_cashier_max_amount": 50000}' WHERE id = 1)");
  EXPECT_EQ(quote(two, cashier_).status, 200);
  EXPECT_EQ(quote(json{{"items", {open_line(30000), open_line(20001)}}}, cashier_).status, 422);
  // An amount of 4000001 is refused even for the owner, so a cap holds regardless of policy.
  EXPECT_EQ(quote(json{{"items", {open_line(4'000'001)}}}, owner_).status, 422);
  EXPECT_EQ(quote(json{{"items", {json{{"item_type", "open"}, {"description", "ab"}, {"amount", 1000}}}}}, owner_).status,
            422);
}

TEST(SantiagoDay, BoundsFollowTheClockChanges) {
  using namespace std::chrono;
  struct Case {
    sys_seconds at;
    const char* date;
    const char* from;
    const char* to;
  };
  // Builds a UTC instant from a calendar date and a time of day.
  const auto at = [](int y, unsigned m, unsigned d, int h, int min) {
    return sys_days{year{y} / month{m} / day{d}} + hours{h} + minutes{min};
  };
  const std::vector<Case> cases{
      // Summer (UTC−3): 00:30 local on 15 January is 03:30 UTC.
      {at(2026, 1, 15, 3, 30), "2026-01-15", "2026-01-15T03:00:00Z", "2026-01-16T03:00:00Z"},
      // ...and 02:59 UTC is still the evening before.
      {at(2026, 1, 15, 2, 59), "2026-01-14", "2026-01-14T03:00:00Z", "2026-01-15T03:00:00Z"},
      // Winter (UTC−4).
      {at(2026, 7, 15, 3, 30), "2026-07-14", "2026-07-14T04:00:00Z", "2026-07-15T04:00:00Z"},
      {at(2026, 7, 15, 4, 0), "2026-07-15", "2026-07-15T04:00:00Z", "2026-07-16T04:00:00Z"},
      // The clocks go back at the end of Saturday 4 April 2026: its last hour happens twice, so it
      // lasts 25 hours, and Sunday begins an hour later in UTC.
      {at(2026, 4, 5, 3, 30), "2026-04-04", "2026-04-04T03:00:00Z", "2026-04-05T04:00:00Z"},
      {at(2026, 4, 5, 12, 0), "2026-04-05", "2026-04-05T04:00:00Z", "2026-04-06T04:00:00Z"},
      // The day they go forward (6 September 2026): midnight is skipped, the day starts at 01:00.
      {at(2026, 9, 6, 12, 0), "2026-09-06", "2026-09-06T04:00:00Z", "2026-09-07T03:00:00Z"},
  };
  for (const auto& c : cases) {
    // santiago_day gives the local date containing the instant and its bounds as UTC timestamps.
    const LocalDay day = santiago_day(c.at);
    EXPECT_EQ(day.date, c.date) << iso_utc(c.at);
    EXPECT_EQ(day.from, c.from) << iso_utc(c.at);
    EXPECT_EQ(day.to, c.to) << iso_utc(c.at);
  }
}

TEST_F(Counter, TodayCountsThePaidSalesOfSantiagosDay) {
  // The test's own notion of today is taken once, up front, and the summary must report the same
  // date.
  const LocalDay day = santiago_day(std::chrono::system_clock::now());
  auto count = [&] {
    const auto answer = svc_.get("/api/today/summary", cashier_);
    EXPECT_EQ(answer.status, 200) << answer.body.dump();
    EXPECT_EQ(answer.body["date"], day.date);
    return answer.body["today"]["count"].get<std::int64_t>();
  };
  const std::int64_t before = count();
  auto add_sale = [&](std::int64_t company, const std::string& at, const char* status) {
    // Uses the company's first branch and the next free sale number, so inserted sales are valid
    // rows for that company.
    const auto branch_id = *db_->scalar("SELECT MIN(id) FROM branches WHERE company_id = ?", company);
    const auto number = db_->scalar("SELECT COALESCE(MAX(sale_number), 0) + 1 FROM sales WHERE company_id = ?",
                                    company).value_or(1);
    db_->run("INSERT INTO sales (company_id, branch_id, sale_number, status, total, created_at) "
             "VALUES (?, ?, ?, ?, 1000, ?)",
             company, branch_id, number, status, at);
  };
  // The day's first second counts; the second before it belongs to yesterday.
  add_sale(1, day.from, "paid");
  // Shifts a bound by one second through parse_utc and back: the second before `from` is
  // yesterday, the second before `to` is still today.
  add_sale(1, iso_utc(parse_utc(day.from) - std::chrono::seconds(1)), "paid");
  add_sale(1, iso_utc(parse_utc(day.to) - std::chrono::seconds(1)), "paid");
  // `to` is exclusive: a sale at that instant belongs to the next day.
  add_sale(1, day.to, "paid");
  // Sales that never got paid are not the day's sales.
  add_sale(1, day.from, "pending_payment");
  add_sale(1, day.from, "payment_rejected");
  register_other_shop(svc_);
  // The newest company is the one just registered; its paid sale must not count for the demo shop.
  add_sale(*db_->scalar("SELECT MAX(id) FROM companies"), day.from, "paid");
  // Of the seven inserted sales only the first second and the last second of today, both paid and
  // both the demo shop's, are counted.
  EXPECT_EQ(count(), before + 2);
  EXPECT_EQ(svc_.get("/api/today/summary").status, 401);
}

}  // namespace
}  // namespace quelmora::service::testing
