// Who a sale is credited to and where its pending items are collected: the seller is one of the
// people the counter offers for the sale's branch, and the pickup branch is one that takes pickups.

#include <gtest/gtest.h>

#include "support/support.hpp"

namespace quelmora::service::testing {
namespace {

// Members are initialized in declaration order, so svc_ exists before the logins and db_ is opened
// before the branch ids are read from it. The branch lookups dereference the result directly, so
// the demo data must already contain branches with exactly these names.
class SaleBranchRules : public ::testing::Test {
 protected:
  RunningService svc_;
  std::string cashier_ = svc_.login("caja@tienda-demo.cl");  // Casa Matriz
  std::string owner_ = svc_.login("duena@tienda-demo.cl");
  std::unique_ptr<Db> db_ = svc_.open_db();
  std::int64_t matriz_ = *db_->scalar("SELECT id FROM branches WHERE name = 'Casa Matriz'");
  std::int64_t centro_ = *db_->scalar("SELECT id FROM branches WHERE name = 'Sucursal Centro'");
  std::int64_t bodega_ = *db_->scalar("SELECT id FROM branches WHERE name = 'Bodega'");
  // Filled in SetUp with the id of the jacket inserted there.
  std::int64_t product_ = 0;
  // Counts the sales built so far, so each body gets its own idempotency key ("rules-1",
  // "rules-2", ...) and no post is treated as a repeat of an earlier one.
  int keys_ = 0;

  void SetUp() override {
    db_->run(
        "INSERT INTO products (company_id, name, sku, price, sale_mode, created_at, updated_at) "
        "VALUES (1, 'Chaqueta', 'CHQ-1', 5000, 'unit', '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z')");
    product_ = db_->last_insert_id();
    // Stock is placed only at Casa Matriz, the branch every sale body names, so stock levels do
    // not decide whether a sale is accepted.
    db_->run("INSERT INTO product_stock (product_id, branch_id, quantity) VALUES (?, ?, 100)", product_, matriz_);
    // Opens a cash session at Casa Matriz for the cashier whose token posts every sale; the ASSERT
    // stops the test here if the session is not created.
    ASSERT_EQ(svc_.post("/api/cash/sessions", json{{"branch_id", matriz_}, {"opening_amount", 0}}, cashier_).status,
              201);
  }

  // Inserts a user into company 1, using the email as the full name, and returns the new id; a
  // null branch is stored as no default branch.
  std::int64_t user(const char* email, const char* role, std::optional<std::int64_t> branch, bool active = true,
                    bool platform_admin = false) {
    db_->run(
        "INSERT INTO users (company_id, email, full_name, role, default_branch_id, is_active, is_platform_admin, "
        "password_hash, created_at) VALUES (1, ?, ?, ?, ?, ?, ?, 'sin-clave', '2026-01-01T00:00:00Z')",
        email, email, role, branch, active, platform_admin);
    return db_->last_insert_id();
  }

  // A sale of Casa Matriz, one jacket paid in cash.
  json sale(json extra) {
    // The item is already delivered, so a plain sale carries nothing left to collect.
    json line{{"item_type", "catalog"},       {"product_id", product_},    {"quantity", 1},
              {"stock_branch_id", nullptr},   {"delivery_status", "delivered"}, {"delivery_notes", nullptr},
              {"discount_value", 0},          {"discount_type", "amount"}, {"sell_without_stock", false}};
    json body{{"items", json::array({line})},
              {"payments", json::array({json{{"method", "cash"}, {"amount", 5000}, {"note", nullptr}}})},
              {"payment_method", "cash"},
              {"discount_value", 0},
              {"discount_type", "amount"},
              {"points_redeem", 0},
              {"skip_dte", false},
              {"branch_id", matriz_},
              {"seller_id", nullptr},
              {"document_type", "boleta"},
              {"customer_id", nullptr},
              {"delivery_method", nullptr},
              {"pickup_branch_id", nullptr},
              {"awaiting_payment", true},
              {"idempotency_key", "rules-" + std::to_string(++keys_)}};
    // Only top-level keys are replaced; for example {"seller_id", 7} turns the null seller into 7,
    // and keys not named keep their defaults.
    for (const auto& [k, v] : extra.items()) body[k] = v;
    return body;
  }
  json pending_pickup_at(std::int64_t branch) {
    json body = sale({{"delivery_method", "pickup"}, {"pickup_branch_id", branch}});
    // Marks the one item as pending, so the sale has something to collect at the chosen pickup
    // branch.
    body["items"][0]["delivery_status"] = "pending";
    return body;
  }
  // True when any validation error's loc path ends with the given field; a detail that is not an
  // array, such as a plain message, gives false.
  static bool names_field(const json& answer, const char* field) {
    if (!answer["detail"].is_array()) return false;
    for (const auto& e : answer["detail"]) {
      if (e["loc"].back() == field) return true;
    }
    return false;
  }
};

TEST_F(SaleBranchRules, TheSellerIsOneOfTheBranchsSellers) {
  const std::int64_t owner = *db_->scalar("SELECT id FROM users WHERE email = 'duena@tienda-demo.cl'");
  const std::int64_t cashier = *db_->scalar("SELECT id FROM users WHERE email = 'caja@tienda-demo.cl'");
  struct Case {
    const char* who;
    std::int64_t id;
    bool accepted;
  };
  // Each case pairs a candidate seller with whether Casa Matriz should accept them; the same flag
  // is checked against both the offered list and the sale outcome.
  const std::vector<Case> cases{
      {"an owner, who sells anywhere", owner, true},
      {"the cashier of the branch", cashier, true},
      {"another cashier of the branch", user("turno.tarde@tienda-demo.cl", "cashier", matriz_), true},
      {"a cashier of another branch", user("centro@tienda-demo.cl", "cashier", centro_), false},
      {"a cashier without a branch", user("sin.sucursal@tienda-demo.cl", "cashier", std::nullopt), false},
      {"a deactivated cashier of the branch", user("antigua@tienda-demo.cl", "cashier", matriz_, false), false},
      {"the maker's staff", user("staff@quelmora.cl", "owner", matriz_, true, true), false},
      {"a user of another company", *db_->scalar("SELECT id FROM users WHERE email = 'soporte@quelmora.cl'"), false},
      {"nobody by that id", 999999, false},
  };
  // The list the counter offers is the same rule.
  const auto offered = svc_.get("/api/users/sellers?branch_id=" + std::to_string(matriz_), cashier_);
  ASSERT_EQ(offered.status, 200);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.who);
    bool listed = false;
    // A user counts as listed if any entry in the offered list has the case's id.
    for (const auto& u : offered.body) listed = listed || u["id"] == c.id;
    EXPECT_EQ(listed, c.accepted);
    // The row count is taken before each post, so a refused sale can be shown to have written
    // nothing.
    const auto before = *db_->scalar("SELECT COUNT(*) FROM sales");
    const auto answer = svc_.post("/api/sales", sale({{"seller_id", c.id}}), cashier_);
    if (c.accepted) {
      ASSERT_EQ(answer.status, 201) << answer.body.dump();
      // The stored seller must be the id that was sent, not the cashier who posted the sale.
      EXPECT_EQ(*db_->scalar("SELECT seller_user_id FROM sales WHERE id = ?", answer.body["id"].get<std::int64_t>()),
                c.id);
    } else {
      EXPECT_EQ(answer.status, 422) << answer.body.dump();
      EXPECT_TRUE(names_field(answer.body, "seller_id")) << answer.body.dump();
      EXPECT_EQ(*db_->scalar("SELECT COUNT(*) FROM sales"), before);
    }
  }
}

TEST_F(SaleBranchRules, PendingItemsAreCollectedOnlyWhereTheBranchTakesPickups) {
  // The demo's centre takes pickups; its head office and its warehouse do not.
  const auto centre = svc_.post("/api/sales", pending_pickup_at(centro_), cashier_);
  ASSERT_EQ(centre.status, 201) << centre.body.dump();
  EXPECT_EQ(centre.body["pickup_branch_id"], centro_);
  // Casa Matriz and Bodega both have to be refused with the same message.
  for (const auto branch : {matriz_, bodega_}) {
    const auto refused = svc_.post("/api/sales", pending_pickup_at(branch), cashier_);
    EXPECT_EQ(refused.status, 422) << refused.body.dump();
    ASSERT_TRUE(names_field(refused.body, "pickup_branch_id")) << refused.body.dump();
    EXPECT_EQ(refused.body["detail"][0]["msg"],
              "Esa sucursal no recibe retiros. Elige otra o actívala en Configuración → Sucursales.");
  }
  // Only the centre sale was stored, since both refusals left no row behind.
  EXPECT_EQ(*db_->scalar("SELECT COUNT(*) FROM sales WHERE pickup_branch_id IS NOT NULL"), 1);
  // Once the warehouse takes pickups, it is accepted.
  db_->run("UPDATE branches SET is_pickup_location = 1 WHERE id = ?", bodega_);
  EXPECT_EQ(svc_.post("/api/sales", pending_pickup_at(bodega_), cashier_).status, 201);
}

}  // namespace
}  // namespace quelmora::service::testing
