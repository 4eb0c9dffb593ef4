// The demo shop: valid identifiers everywhere, consistent sales, and the same shop every time.

#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "common/ean13.hpp"
#include "common/money.hpp"
#include "common/rut.hpp"
#include "demo/seed.hpp"
#include "store/migrations.hpp"
#include "support/support.hpp"

namespace quelmora::service::testing {
namespace {

// Checks the demo data written by seed_demo. SetUpTestSuite migrates and seeds one database once
// for the whole suite and keeps the returned DemoShop, so every test reads that shared database
// and none may change it. TearDownTestSuite deletes the database before the directory that holds
// its file. The final tests seed a second fresh database, compare the two through fingerprint, and
// check database_is_empty on a database of their own.
class Seed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir();
    // release() hands the opened database to a raw static pointer that TearDownTestSuite deletes.
    db_ = Db::open((dir_->path() / "q.db").string()).release();
    apply_migrations(*db_);
    now_ = std::chrono::system_clock::now();
    shop_ = seed_demo(*db_, now_);
  }
  static void TearDownTestSuite() {
    delete db_;
    delete dir_;
  }
  // Returns -1 when the query yields no value, which matches no expected count.
  static std::int64_t count(const char* sql) { return db_->scalar(sql).value_or(-1); }

  static inline TempDir* dir_ = nullptr;
  static inline Db* db_ = nullptr;
  static inline TimePoint now_;
  static inline DemoShop shop_;
};

TEST_F(Seed, CompanyBranchesAndUsers) {
  Stmt company = db_->prepare("SELECT name, rut FROM companies WHERE id = ?");
  company.bind_all(shop_.company_id);
  ASSERT_TRUE(company.step());
  EXPECT_EQ(company.text_at(0), "Tienda Demo");
  EXPECT_TRUE(rut_is_valid(company.text_at(1))) << company.text_at(1);
  // A company RUT ending in K covers the case where the check digit is a letter.
  EXPECT_EQ(company.text_at(1).back(), 'K');
  // Normalising the stored RUT leaves it unchanged, which shows it was stored already formatted.
  EXPECT_EQ(normalize_rut(company.text_at(1)), company.text_at(1));  // stored in its formatted form

  Stmt branches = db_->prepare("SELECT name, sells_at_counter FROM branches WHERE company_id = ? ORDER BY id");
  branches.bind_all(shop_.company_id);
  std::vector<std::pair<std::string, bool>> seen;
  while (branches.step()) seen.emplace_back(branches.text_at(0), branches.int_at(1) != 0);
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{
                      {"Casa Matriz", true}, {"Sucursal Centro", true}, {"Bodega", false}}));

  struct Expected {
    const char* email;
    const char* role;
    bool admin;
  };
  // The support account is an owner with the platform admin flag set; the other two are not
  // admins.
  for (const Expected& e : {Expected{"duena@tienda-demo.cl", "owner", false},
                            Expected{"caja@tienda-demo.cl", "cashier", false},
                            Expected{"soporte@quelmora.cl", "owner", true}}) {
    SCOPED_TRACE(e.email);
    // The LEFT JOIN keeps a user who has no default branch; the branch name is checked only for
    // the cashier.
    Stmt u = db_->prepare(
        "SELECT u.role, u.is_platform_admin, b.name FROM users u LEFT JOIN branches b ON b.id = u.default_branch_id "
        "WHERE u.email = ?");
    u.bind_all(e.email);
    ASSERT_TRUE(u.step());
    EXPECT_EQ(u.text_at(0), e.role);
    EXPECT_EQ(u.int_at(1) != 0, e.admin);
    if (std::string(e.role) == "cashier") {
      EXPECT_EQ(u.text_at(2), "Casa Matriz");
    }
  }
  EXPECT_EQ(shop_.password, "Demo2026!");
}

// Pending orders are collected at the centre; the head office and the warehouse take none.
TEST_F(Seed, OnlyTheCentreTakesPickups) {
  Stmt s = db_->prepare("SELECT name FROM branches WHERE company_id = ? AND is_pickup_location = 1 ORDER BY id");
  s.bind_all(shop_.company_id);
  std::vector<std::string> pickups;
  while (s.step()) pickups.push_back(s.text_at(0));
  EXPECT_EQ(pickups, std::vector<std::string>{"Sucursal Centro"});
}

TEST_F(Seed, CategoriesAreTheTwelveShopCategories) {
  Stmt s = db_->prepare("SELECT name FROM categories WHERE company_id = ? ORDER BY name");
  s.bind_all(shop_.company_id);
  std::set<std::string> names;
  while (s.step()) names.insert(s.text_at(0));
  EXPECT_EQ(names, (std::set<std::string>{"Abarrotes", "Bebidas", "Lácteos", "Limpieza", "Panadería", "Fiambrería",
                                          "Confites", "Higiene personal", "Mascotas", "Librería", "Ferretería",
                                          "Frutas y verduras"}));
  // No product is left without a category.
  EXPECT_EQ(count("SELECT COUNT(*) FROM products WHERE category_id IS NULL"), 0);
}

// The product count must lie in the range 280 to 320, and the table must match the count that
// seed_demo reports.
TEST_F(Seed, ProductsHaveValidUniqueBarcodesAndWholePesoPrices) {
  EXPECT_GE(shop_.products, 280);
  EXPECT_LE(shop_.products, 320);
  EXPECT_EQ(count("SELECT COUNT(*) FROM products"), shop_.products);
  Stmt s = db_->prepare("SELECT barcode, sku, price, cost, name FROM products");
  std::set<std::string> barcodes, skus;
  while (s.step()) {
    const std::string barcode = s.text_at(0);
    SCOPED_TRACE(s.text_at(4));
    EXPECT_TRUE(ean13_is_valid(barcode)) << barcode;
    EXPECT_EQ(barcode.rfind("780", 0), 0u) << barcode;
    EXPECT_TRUE(barcodes.insert(barcode).second) << "repeated " << barcode;
    EXPECT_TRUE(skus.insert(s.text_at(1)).second) << "repeated " << s.text_at(1);
    EXPECT_GT(s.int_at(2), 0);
    // Prices are whole pesos in steps of 10, and every cost is positive and below its price.
    EXPECT_EQ(s.int_at(2) % 10, 0);
    EXPECT_GT(s.int_at(3), 0);
    EXPECT_LT(s.int_at(3), s.int_at(2));
  }
}

TEST_F(Seed, BulkProductsAreSoldByTheKiloWithStockInThousandths) {
  const auto bulk = count("SELECT COUNT(*) FROM products WHERE sale_mode = 'bulk'");
  EXPECT_GE(bulk, 18);
  EXPECT_LE(bulk, 22);
  // IS NOT treats NULL as a value, so a bulk product with no unit is also caught here.
  EXPECT_EQ(count("SELECT COUNT(*) FROM products WHERE sale_mode = 'bulk' AND sale_unit IS NOT 'kg'"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM products WHERE sale_mode = 'unit' AND sale_unit IS NOT NULL"), 0);
  // Bulk stock is counted in grams, in 50 g steps; some rows hold several kilos.
  EXPECT_EQ(count("SELECT COUNT(*) FROM product_stock ps JOIN products p ON p.id = ps.product_id "
                  "WHERE p.sale_mode = 'bulk' AND ps.quantity % 50 != 0"),
            0);
  // Quantities are in thousandths, so 5000 means five kilos.
  EXPECT_GT(count("SELECT COUNT(*) FROM product_stock ps JOIN products p ON p.id = ps.product_id "
                  "WHERE p.sale_mode = 'bulk' AND ps.quantity >= 5000"),
            0);
  for (const char* name : {"Jamón pierna", "Palta hass", "Lentejas a granel", "Marraqueta"}) {
    Stmt s = db_->prepare("SELECT sale_mode FROM products WHERE name = ?");
    s.bind_all(name);
    ASSERT_TRUE(s.step()) << name;
    EXPECT_EQ(s.text_at(0), "bulk") << name;
  }
}

TEST_F(Seed, StockRowsPerBranchForTrackedProductsOnly) {
  // Untracked products have no stock rows, and tracked products have exactly three, one per
  // branch.
  EXPECT_EQ(count("SELECT COUNT(*) FROM product_stock ps JOIN products p ON p.id = ps.product_id "
                  "WHERE p.track_stock = 0"),
            0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM products p WHERE p.track_stock = 1 AND "
                  "(SELECT COUNT(*) FROM product_stock ps WHERE ps.product_id = p.id) != 3"),
            0);
  EXPECT_GT(count("SELECT COUNT(*) FROM products WHERE track_stock = 0"), 0);
  // No branch reserves more than it holds, and no quantity is negative.
  EXPECT_EQ(count("SELECT COUNT(*) FROM product_stock WHERE reserved_quantity > quantity OR quantity < 0"), 0);
}

TEST_F(Seed, SomeProductsComeInVariantGroups) {
  const auto groups = count("SELECT COUNT(*) FROM variant_groups");
  EXPECT_GE(groups, 3);
  // Each variant group holds at least two products, and each grouped product has a label.
  EXPECT_EQ(count("SELECT COUNT(*) FROM variant_groups g WHERE "
                  "(SELECT COUNT(*) FROM products p WHERE p.variant_group_id = g.id) < 2"),
            0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM products WHERE variant_group_id IS NOT NULL AND variant_label IS NULL"), 0);
}

TEST_F(Seed, AFewProductsAreArchivedAndUnitProductsNameTheirBrand) {
  // Exactly three products are archived, and all of them have zero stock in every branch.
  EXPECT_EQ(count("SELECT COUNT(*) FROM products WHERE is_active = 0"), 3);
  EXPECT_EQ(count("SELECT COUNT(*) FROM products p JOIN product_stock ps ON ps.product_id = p.id "
                  "WHERE p.is_active = 0 AND ps.quantity != 0"),
            0);
  // The brand is the end of the name of every branded product.
  EXPECT_GT(count("SELECT COUNT(*) FROM products WHERE brand IS NOT NULL"), 200);
  // The pattern '% ' || brand requires the name to end with a space followed by the brand.
  EXPECT_EQ(count("SELECT COUNT(*) FROM products WHERE brand IS NOT NULL AND name NOT LIKE '% ' || brand"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM products WHERE sale_mode = 'bulk' AND brand IS NOT NULL"), 0);
}

TEST_F(Seed, CustomersHaveValidDistinctRuts) {
  // Thirty customers, each with a distinct valid RUT, a name, an e-mail address containing @ and a
  // mobile number starting with "+56 9 ".
  EXPECT_EQ(count("SELECT COUNT(*) FROM customers"), 30);
  Stmt s = db_->prepare("SELECT rut, name, email, phone FROM customers");
  std::set<std::string> ruts;
  while (s.step()) {
    EXPECT_TRUE(rut_is_valid(s.text_at(0))) << s.text_at(0);
    EXPECT_TRUE(ruts.insert(s.text_at(0)).second);
    EXPECT_FALSE(s.text_at(1).empty());
    EXPECT_NE(s.text_at(2).find('@'), std::string::npos);
    EXPECT_EQ(s.text_at(3).rfind("+56 9 ", 0), 0u);
  }
}

TEST_F(Seed, SalesAddUpAndLieInThePastTwoWeeks) {
  // Forty point-of-sale sales, all paid, numbered without repeats and starting at 1.
  EXPECT_EQ(count("SELECT COUNT(*) FROM sales WHERE status = 'paid' AND channel = 'pos'"), 40);
  EXPECT_EQ(count("SELECT COUNT(DISTINCT sale_number) FROM sales"), 40);
  EXPECT_EQ(count("SELECT MIN(sale_number) FROM sales"), 1);
  // Total = items = payments, for every sale.
  EXPECT_EQ(count("SELECT COUNT(*) FROM sales s WHERE s.total != "
                  "(SELECT SUM(line_total) FROM sale_items i WHERE i.sale_id = s.id)"),
            0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM sales s WHERE s.total != "
                  "(SELECT SUM(amount) FROM sale_payments p WHERE p.sale_id = s.id)"),
            0);
  // No sale lies in a branch that does not sell at the counter, such as Bodega.
  EXPECT_EQ(count("SELECT COUNT(*) FROM sales s JOIN branches b ON b.id = s.branch_id WHERE b.sells_at_counter = 0"),
            0);
  // Line totals: bulk lines rounded once from thousandths.
  Stmt lines = db_->prepare(
      "SELECT i.quantity, i.unit_price, i.line_total, p.sale_mode FROM sale_items i JOIN products p ON p.id = "
      "i.product_id");
  while (lines.step()) {
    // Bulk quantities are in thousandths: 250 × 1990 = 497500, and 497500 / 1000 = 497.5, which
    // rounds to 498. Unit lines multiply with no rounding.
    const auto expected = lines.text_at(3) == "bulk" ? round_half_away(lines.int_at(0) * lines.int_at(1), 1000)
                                                     : lines.int_at(0) * lines.int_at(1);
    EXPECT_EQ(lines.int_at(2), expected);
  }
  Stmt methods = db_->prepare("SELECT DISTINCT method FROM sale_payments ORDER BY method");
  std::set<std::string> seen;
  while (methods.step()) seen.insert(methods.text_at(0));
  EXPECT_EQ(seen, (std::set<std::string>{"card", "cash", "transfer"}));

  Stmt range = db_->prepare("SELECT MIN(created_at), MAX(created_at) FROM sales");
  ASSERT_TRUE(range.step());
  // The dates are compared as text against strings produced by iso_utc.
  EXPECT_GE(range.text_at(0), iso_utc(now_ - std::chrono::hours(24 * 14)));
  EXPECT_LE(range.text_at(1), iso_utc(now_));
  // Numbered in the order they happened.
  EXPECT_EQ(count("SELECT COUNT(*) FROM sales a JOIN sales b ON b.sale_number = a.sale_number + 1 "
                  "WHERE b.created_at < a.created_at"),
            0);
}

// Everything that identifies and prices the catalogue, customers and sales, in a stable order
// (every query answers ten columns).
std::vector<std::string> fingerprint(Db& db) {
  // Ids and timestamps are left out, so two databases seeded at different moments can still match.
  std::vector<std::string> rows;
  for (const char* sql : {
           "SELECT p.name, p.sku, p.barcode, p.price, p.cost, p.sale_mode, IFNULL(p.sale_unit, ''), p.track_stock, "
           "c.name, IFNULL(p.variant_label, '') FROM products p JOIN categories c ON c.id = p.category_id ORDER BY p.id",
           "SELECT p.sku, b.name, s.quantity, s.reserved_quantity, '', '', '', '', '', '' FROM product_stock s JOIN products p ON p.id = "
           "s.product_id JOIN branches b ON b.id = s.branch_id ORDER BY p.id, b.id",
           "SELECT rut, name, email, phone, '', '', '', '', '', '' FROM customers ORDER BY id",
           "SELECT s.sale_number, s.total, i.description, i.quantity, i.line_total, '', '', '', '', '' FROM sales s "
           "JOIN sale_items i ON i.sale_id = s.id ORDER BY s.sale_number, i.id",
       }) {
    Stmt s = db.prepare(sql);
    while (s.step()) {
      std::string row;
      // Every column is read as text and joined with "|", so one string comparison covers the
      // whole row.
      for (int c = 0; c < 10; ++c) row += s.text_at(c) + "|";
      rows.push_back(row);
    }
  }
  return rows;
}

// Seeding three hours earlier must change nothing in the fingerprint. Requiring more than 1000
// rows ensures the comparison covers real data.
TEST_F(Seed, TwoFreshDatabasesGetTheSameShop) {
  TempDir other_dir;
  auto other = Db::open((other_dir.path() / "q.db").string());
  apply_migrations(*other);
  seed_demo(*other, now_ - std::chrono::hours(3));
  const auto a = fingerprint(*db_);
  const auto b = fingerprint(*other);
  EXPECT_GT(a.size(), 1000u);
  EXPECT_EQ(a, b);
}

// A freshly migrated database counts as empty, and a single company row is enough to make it
// non-empty.
TEST(SeedOnlyWhenEmpty, NonEmptyDatabaseIsNotSeeded) {
  TempDir dir;
  auto db = Db::open((dir.path() / "q.db").string());
  apply_migrations(*db);
  EXPECT_TRUE(database_is_empty(*db));
  db->run("INSERT INTO companies (name, rut, created_at) VALUES ('Mi Tienda', '12.345.678-5', '2026-01-01T00:00:00Z')");
  EXPECT_FALSE(database_is_empty(*db));
}

}  // namespace
}  // namespace quelmora::service::testing
