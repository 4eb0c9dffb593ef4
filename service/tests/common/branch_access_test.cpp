// A cashier works in their own branch and nowhere else, whatever a screen sends: every operation
// done in one branch answers 403 for another branch of the company, and nothing is recorded.
// Owners work in every branch of theirs; nobody reaches another company's branch.

#include <gtest/gtest.h>

#include <functional>

#include "support/support.hpp"

namespace quelmora::service::testing {
namespace {

// Checks branch confinement through the running service, using a cashier token, an owner token and
// a direct handle on the database. Each test calls the HTTP endpoints with one token and one
// branch id, compares the status and detail, and then reads the tables to see what was recorded.
// Member initialisers run in declaration order, so svc_ must come before the logins and db_, and
// db_ before the two branch ids it looks up. SetUp adds one product with stock in both branches.
// sale_in builds a sale of that product, and recorded counts sales plus cash sessions, so a
// refused call can be shown to have written nothing.
class BranchAccess : public ::testing::Test {
 protected:
  RunningService svc_;
  std::string cashier_ = svc_.login("caja@tienda-demo.cl");  // her branch is Casa Matriz
  std::string owner_ = svc_.login("duena@tienda-demo.cl");
  std::unique_ptr<Db> db_ = svc_.open_db();
  std::int64_t matriz_ = *db_->scalar("SELECT id FROM branches WHERE name = 'Casa Matriz'");
  std::int64_t centro_ = *db_->scalar("SELECT id FROM branches WHERE name = 'Sucursal Centro'");
  // Stays 0 until SetUp inserts the product and reads back its id.
  std::int64_t product_ = 0;
  // Bumped before use by sale_in, so the first key is "branch-access-1" and no two sales share a
  // key.
  int keys_ = 0;

  void SetUp() override {
    // The product is priced at 1000 so that the single cash payment in sale_in covers one unit
    // exactly.
    db_->run(
        "INSERT INTO products (company_id, name, sku, price, sale_mode, created_at, updated_at) "
        "VALUES (1, 'Producto de sucursal', 'SUC-1', 1000, 'unit', '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z')");
    product_ = db_->last_insert_id();
    // One hundred units in each branch, so a sale in either branch finds stock without drawing on
    // the other.
    for (const auto b : {matriz_, centro_}) {
      db_->run("INSERT INTO product_stock (product_id, branch_id, quantity) VALUES (?, ?, 100)", product_, b);
    }
  }

  // Builds a sale of one unit of product_ in the given branch, paid with 1000 in cash. Every call
  // yields a new idempotency key, so sales built by separate calls are never taken as repeats of
  // one another.
  json sale_in(std::int64_t branch) {
    return json{{"items", json::array({json{{"item_type", "catalog"},
                                            {"product_id", product_},
                                            {"quantity", 1},
                                            {"stock_branch_id", nullptr},
                                            {"delivery_status", "delivered"},
                                            {"delivery_notes", nullptr},
                                            {"discount_value", 0},
                                            {"discount_type", "amount"},
                                            {"sell_without_stock", false}}})},
                {"payments", json::array({json{{"method", "cash"}, {"amount", 1000}, {"note", nullptr}}})},
                {"payment_method", "cash"},
                {"discount_value", 0},
                {"discount_type", "amount"},
                {"points_redeem", 0},
                {"skip_dte", false},
                {"skip_dte_reason", nullptr},
                {"branch_id", branch},
                {"seller_id", nullptr},
                {"document_type", "boleta"},
                {"customer_id", nullptr},
                {"delivery_method", nullptr},
                {"pickup_branch_id", nullptr},
                {"awaiting_payment", true},
                {"idempotency_key", "branch-access-" + std::to_string(++keys_)}};
  }
  // Adds both tables together, so a refused call that left either a sale or a drawer behind would
  // change the sum.
  std::int64_t recorded() {
    return *db_->scalar("SELECT (SELECT COUNT(*) FROM sales) + (SELECT COUNT(*) FROM cash_sessions)");
  }
};

// The exact detail text expected when a cashier names a branch of her company other than her own.
constexpr const char* kOtherBranch =
    "Solo puedes trabajar en tu sucursal. Si necesitas otra, pídele a un administrador que te cambie de sucursal.";

using Call = std::function<RunningService::Answer(const std::string& token, std::int64_t branch)>;

// Each operation is tried three times in a fixed order: the cashier in Sucursal Centro, then the
// cashier in Casa Matriz, then the owner in Sucursal Centro.
TEST_F(BranchAccess, EveryBranchOperationTableOfCallers) {
  struct Operation {
    const char* name;
    Call call;
    int owner;          // the owner, in the other branch (Sucursal Centro)
    int cashier_own;    // the cashier, in Casa Matriz
    int cashier_other;  // the cashier, in Sucursal Centro
  };
  // Prefix for the operations that take the branch in the query string rather than in the body.
  const std::string b = "?branch_id=";
  // In this order: the drawers open first, so that the sales find them open.
  const std::vector<Operation> operations{
      {"openCashSession",
       [&](const std::string& t, std::int64_t id) {
         return svc_.post("/api/cash/sessions", json{{"branch_id", id}, {"opening_amount", 10000}, {"notes", nullptr}},
                          t);
       },
       201, 201, 403},
      {"getCurrentCashSession",
       [&](const std::string& t, std::int64_t id) { return svc_.get("/api/cash/current" + b + std::to_string(id), t); },
       200, 200, 403},
      {"createSale", [&](const std::string& t, std::int64_t id) { return svc_.post("/api/sales", sale_in(id), t); }, 201,
       201, 403},
      {"listSellersForBranch",
       [&](const std::string& t, std::int64_t id) { return svc_.get("/api/users/sellers" + b + std::to_string(id), t); },
       200, 200, 403},
      {"getPosSuggestions",
       [&](const std::string& t, std::int64_t id) {
         return svc_.post("/api/products/pos-suggestions",
                          json{{"product_ids", json::array({product_})}, {"branch_id", id}}, t);
       },
       200, 200, 403},
      {"getTodaySummary",
       [&](const std::string& t, std::int64_t id) { return svc_.get("/api/today/summary" + b + std::to_string(id), t); },
       200, 200, 403},
      // The printers of a branch are the owners' to set.
      {"updateBranch printers",
       [&](const std::string& t, std::int64_t id) {
         // Unlike the other rows, the cashier is refused here in her own branch too, because this
         // operation belongs to owners only.
         return svc_.patch("/api/branches/" + std::to_string(id), json{{"ticket_printer_name", "POS-80"}}, t);
       },
       200, 403, 403},
  };
  // Counts by branch, so the two sales the allowed calls make can be told apart by where they
  // landed.
  auto sales_in = [&](std::int64_t branch) {
    return *db_->scalar("SELECT COUNT(*) FROM sales WHERE branch_id = ?", branch);
  };
  // Baselines are needed because the demo data already holds sales in these branches.
  const auto sales_in_matriz = sales_in(matriz_);  // the demo's own sales
  const auto sales_in_centro = sales_in(centro_);
  for (const Operation& op : operations) {
    SCOPED_TRACE(op.name);
    // The refused call first: had it gone through, the allowed ones would find its traces.
    const auto before = recorded();
    const auto other = op.call(cashier_, centro_);
    EXPECT_EQ(other.status, op.cashier_other) << other.body.dump();
    EXPECT_EQ(recorded(), before);
    // The branch message is checked only for operations the cashier may do at home (a 2xx in
    // cashier_own). For the printers row her refusal has another cause, so its detail is not
    // compared.
    if (op.cashier_own / 100 == 2) {
      EXPECT_EQ(other.body["detail"], kOtherBranch);
    }
    // Runs after the refused call, so any row it adds cannot be mistaken for a leak from the
    // refusal.
    const auto own = op.call(cashier_, matriz_);
    EXPECT_EQ(own.status, op.cashier_own) << own.body.dump();
    const auto owner = op.call(owner_, centro_);
    EXPECT_EQ(owner.status, op.owner) << owner.body.dump();
  }
  // The drawers the allowed calls opened, and the sales they made, in their branches.
  EXPECT_EQ(*db_->scalar("SELECT COUNT(*) FROM cash_sessions WHERE status = 'open'"), 2);
  // The cashier's createSale adds the one in Casa Matriz, and the owner's adds the one in Sucursal
  // Centro.
  EXPECT_EQ(sales_in(matriz_), sales_in_matriz + 1);
  EXPECT_EQ(sales_in(centro_), sales_in_centro + 1);
  // Only the owner's patch of Sucursal Centro went through; both of the cashier's attempts were
  // refused.
  EXPECT_EQ(*db_->scalar("SELECT COUNT(*) FROM branches WHERE ticket_printer_name IS NOT NULL"), 1);
}

TEST_F(BranchAccess, TodaySummaryOfOneBranchCountsOnlyItsSales) {
  // Asserts a 200 and returns today's sale count. Without a query the summary covers every branch,
  // even for the cashier.
  auto count = [&](const std::string& query, const std::string& token) {
    const auto answer = svc_.get("/api/today/summary" + query, token);
    EXPECT_EQ(answer.status, 200) << answer.body.dump();
    return answer.body["today"]["count"].get<std::int64_t>();
  };
  const std::string in_matriz = "?branch_id=" + std::to_string(matriz_);
  const std::string in_centro = "?branch_id=" + std::to_string(centro_);
  // The demo's own sales of today, if any.
  const auto all = count("", cashier_);
  const auto matriz = count(in_matriz, cashier_);
  const auto centro = count(in_centro, owner_);

  for (const auto id : {matriz_, centro_}) {
    // Drawers open first, with a zero opening amount, so that the sales below find them open.
    ASSERT_EQ(svc_.post("/api/cash/sessions", json{{"branch_id", id}, {"opening_amount", 0}}, owner_).status, 201);
  }
  // One sale in Casa Matriz and two in Sucursal Centro, so the expected differences are +1, +2 and
  // +3 overall.
  for (const auto id : {matriz_, centro_, centro_}) {
    const auto sale = svc_.post("/api/sales", sale_in(id), owner_);
    ASSERT_EQ(sale.status, 201) << sale.body.dump();
    // Each sale is confirmed through confirm-payment before any count is taken; sale_in creates
    // sales that await payment.
    const auto paid = svc_.post("/api/sales/" + sale.body["id"].dump() + "/confirm-payment", json::object(), owner_);
    ASSERT_EQ(paid.status, 200) << paid.body.dump();
  }
  // The cashier's unfiltered summary counts all three sales, including the two made in the branch
  // she may not work in.
  EXPECT_EQ(count("", cashier_), all + 3);
  EXPECT_EQ(count(in_matriz, cashier_), matriz + 1);
  EXPECT_EQ(count(in_centro, owner_), centro + 2);
  const auto named = svc_.get("/api/today/summary" + in_centro, owner_);
  EXPECT_EQ(named.body["branch_name"], "Sucursal Centro");
  // branch_name appears only when the request names a branch.
  EXPECT_FALSE(svc_.get("/api/today/summary", owner_).body.contains("branch_name"));
  // A branch_id that is not a number is refused with 422.
  EXPECT_EQ(svc_.get("/api/today/summary?branch_id=uno", owner_).status, 422);
}

TEST_F(BranchAccess, ACashierWithoutABranchWorksInNoneAndOtherShopsBranchesDoNotExist) {
  // A branch of a different company. Both roles get 404 for it, as if it did not exist, rather
  // than 403.
  const auto foreign = *db_->scalar("SELECT id FROM branches WHERE name = 'Oficina'");  // the maker's
  for (const auto& token : {owner_, cashier_}) {
    EXPECT_EQ(svc_.get("/api/cash/current?branch_id=" + std::to_string(foreign), token).status, 404);
    EXPECT_EQ(svc_.get("/api/users/sellers?branch_id=" + std::to_string(foreign), token).status, 404);
    EXPECT_EQ(svc_.get("/api/today/summary?branch_id=" + std::to_string(foreign), token).status, 404);
  }
  // Leaves the cashier with no branch at all, which changes both the status and the message she
  // gets.
  db_->run("UPDATE users SET default_branch_id = NULL WHERE email = 'caja@tienda-demo.cl'");
  const auto none = svc_.get("/api/cash/current?branch_id=" + std::to_string(matriz_), cashier_);
  EXPECT_EQ(none.status, 403);
  EXPECT_EQ(none.body["detail"], "No tienes una sucursal asignada. Pídele a un administrador que te asigne una.");
  EXPECT_EQ(svc_.post("/api/cash/sessions", json{{"branch_id", matriz_}, {"opening_amount", 0}}, cashier_).status, 403);
  // Moved to the centre by an owner: she works there from her next request on, and no longer in Casa Matriz.
  db_->run("UPDATE users SET default_branch_id = ? WHERE email = 'caja@tienda-demo.cl'", centro_);
  // The new default branch takes effect without a new login, since the same token opens a drawer
  // in Sucursal Centro.
  EXPECT_EQ(svc_.post("/api/cash/sessions", json{{"branch_id", centro_}, {"opening_amount", 0}}, cashier_).status, 201);
  EXPECT_EQ(svc_.get("/api/users/sellers?branch_id=" + std::to_string(matriz_), cashier_).status, 403);
}

}  // namespace
}  // namespace quelmora::service::testing
