// Deliveries still owed, on the real service: each line's steps in their order only, by the
// branch that holds or hands over the product, and the customer told through the outbox.

#include <gtest/gtest.h>

#include "selling/checkout_fixture.hpp"
#include "support/support.hpp"

namespace quelmora::service::testing {
namespace {

// Builds on the checkout fixture, which provides the service, database, tokens, branch ids and
// sale helpers used here.
class PendingDeliveries : public Checkout {
 protected:
  // A paid sale at Casa Matriz whose one line waits to be picked up at Sucursal Centro.
  json pickup_sale() {
    // The register at Casa Matriz must be open before it can sell.
    open_register(matriz_);
    const std::int64_t p = product(4990);
    // The first active customer gets an email, so the pickup notice has a recipient.
    const std::int64_t customer = *db_->scalar("SELECT MIN(id) FROM customers WHERE company_id = 1 AND is_active = 1");
    db_->run("UPDATE customers SET email = 'clienta@correo.cl' WHERE id = ?", customer);
    // One unit at 4990, so the line total matches the sale total. The line is pending, with pickup
    // at Sucursal Centro.
    json sale = created(sale_body(json::array({line(p, 1, {{"delivery_status", "pending"}})}), 4990,
                                  {{"delivery_method", "pickup"}, {"pickup_branch_id", centro_}, {"customer_id", customer}}));
    const auto paid = confirm(sale["id"]);
    EXPECT_EQ(paid.status, 200) << paid.body.dump();
    return paid.body;
  }
  std::string item_path(const json& sale, const std::string& action) {
    // dump() of a numeric id gives its plain digits for the path.
    return "/api/sales/" + sale["id"].dump() + "/items/" + sale["items"][0]["id"].dump() + "/" + action;
  }
  json line_of(const json& sale, const std::string& token) {
    const auto list = svc_.get("/api/sales/pending-deliveries", token);
    EXPECT_EQ(list.status, 200) << list.body.dump();
    // Returns this sale's entry from the list, or null once it is no longer owed.
    for (const auto& l : list.body) {
      if (l["sale_id"] == sale["id"]) return l;
    }
    return nullptr;
  }
};

TEST_F(PendingDeliveries, StepsOutOfOrderAreRefusedAndEachBranchDoesItsOwn) {
  const json sale = pickup_sale();
  json line = line_of(sale, cashier_);
  ASSERT_TRUE(line.is_object());
  // The first step is to_transfer because the stock is held at Casa Matriz but the pickup is at
  // Sucursal Centro.
  EXPECT_EQ(line["fulfillment_step"], "to_transfer");
  EXPECT_EQ(line["stock_branch_id"], matriz_);
  EXPECT_EQ(line["pickup_branch_id"], centro_);

  struct OutOfOrder {
    const char* name;
    std::string path;
    json body;
  };
  // Each of these must get 409 with the out-of-order code and leave the step unchanged.
  const std::vector<OutOfOrder> too_early{
      {"ready before the transfer", item_path(sale, "fulfillment"), {{"step", "ready"}}},
      {"shipped on a pickup", item_path(sale, "fulfillment"), {{"step", "shipped"}}},
      {"an unknown step", item_path(sale, "fulfillment"), {{"step", "delivered"}}},
      {"delivered before ready", item_path(sale, "deliver"), json::object()},
      {"back from the first step", item_path(sale, "fulfillment/revert"), json::object()},
      {"customer told before ready", item_path(sale, "notify-pickup-ready"), json::object()},
  };
  for (const auto& c : too_early) {
    const auto refused = svc_.post(c.path, c.body, owner_);
    EXPECT_EQ(refused.status, 409) << c.name << refused.body.dump();
    EXPECT_EQ(refused.body["detail"]["error_code"], "fulfillment_step_out_of_order") << c.name;
  }
  EXPECT_EQ(line_of(sale, owner_)["fulfillment_step"], "to_transfer");

  // Casa Matriz holds the product: its cashier sends it.
  ASSERT_EQ(svc_.post(item_path(sale, "fulfillment"), {{"step", "in_transit"}}, cashier_).status, 200);
  // Receiving it is Sucursal Centro's step, not Casa Matriz's.
  EXPECT_EQ(svc_.post(item_path(sale, "fulfillment"), {{"step", "ready"}}, cashier_).status, 403);
  ASSERT_EQ(svc_.post(item_path(sale, "fulfillment"), {{"step", "ready"}}, owner_).status, 200);
  // Once ready, one step back and forward again.
  ASSERT_EQ(svc_.post(item_path(sale, "fulfillment/revert"), json::object(), owner_).status, 200);
  EXPECT_EQ(line_of(sale, owner_)["fulfillment_step"], "in_transit");
  ASSERT_EQ(svc_.post(item_path(sale, "fulfillment"), {{"step", "ready"}}, owner_).status, 200);

  const auto told = svc_.post(item_path(sale, "notify-pickup-ready"), json::object(), owner_);
  ASSERT_EQ(told.status, 200) << told.body.dump();
  EXPECT_EQ(told.body["sent_to"], "clienta@correo.cl");
  // Exactly one outbox message, naming the pickup branch.
  EXPECT_EQ(count("SELECT COUNT(*) FROM outbox WHERE recipient = 'clienta@correo.cl' AND body LIKE "
                  "'%ya está listo para retirar en Sucursal Centro. Te esperamos cuando puedas pasar.'"),
            1);

  ASSERT_EQ(svc_.post(item_path(sale, "deliver"), json::object(), owner_).status, 200);
  // A delivered line leaves the list, and delivering it again gives 404.
  EXPECT_TRUE(line_of(sale, owner_).is_null());
  EXPECT_EQ(svc_.post(item_path(sale, "deliver"), json::object(), owner_).status, 404);
}

TEST_F(PendingDeliveries, AnotherShopsLineIsNeitherListedNorMoved) {
  const std::int64_t maker = *db_->scalar("SELECT id FROM companies WHERE id <> 1 ORDER BY id LIMIT 1");
  const std::int64_t office = *db_->scalar("SELECT id FROM branches WHERE company_id = ? LIMIT 1", maker);
  // A sale and item are inserted straight into another company's data, bypassing the service.
  db_->run("INSERT INTO sales (company_id, branch_id, sale_number, status, total, created_at) "
           "VALUES (?, ?, 900002, 'paid', 1000, '2026-01-01T00:00:00Z')",
           maker, office);
  const std::int64_t sale = db_->last_insert_id();
  db_->run("INSERT INTO sale_items (sale_id, description, quantity, unit_price, line_total, delivery_status) "
           "VALUES (?, 'Ajeno', 1, 1000, 1000, 'pending')",
           sale);
  const std::int64_t item = db_->last_insert_id();
  const auto list = svc_.get("/api/sales/pending-deliveries", owner_);
  ASSERT_EQ(list.status, 200);
  for (const auto& l : list.body) EXPECT_NE(l["sale_id"], sale);
  const auto refused = svc_.post("/api/sales/" + std::to_string(sale) + "/items/" + std::to_string(item) + "/fulfillment",
                                 {{"step", "ready"}}, owner_);
  // 404 rather than 403, as if the line did not exist.
  EXPECT_EQ(refused.status, 404) << refused.body.dump();
}

}  // namespace
}  // namespace quelmora::service::testing
