/*
 * Gives each checkout test a running service on the demo database, tokens for a cashier and an
 * owner, a direct database handle, and builders for sale bodies. Tests act over HTTP through svc_,
 * and they check or change state underneath through db_: they make products, close drawers and
 * patch settings without the API. A body from sale_body goes to create or created, and the id that
 * comes back goes to confirm or reject. Every sale_body call draws a new idempotency key, so only
 * reusing the same body replays a sale.
 */
#pragma once

// The checkout tests' shop: the real service on the demo database, its cashier and owner signed
// in, products made to measure, and createSale bodies as the counter builds them.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "store/db.hpp"
#include "support/support.hpp"

namespace quelmora::service::testing {

// Members are built in declaration order, so svc_ must stay first: the tokens, the database handle
// and the branch ids all come from the service started above them.
class Checkout : public ::testing::Test {
 protected:
  RunningService svc_;
  std::string cashier_ = svc_.login("caja@tienda-demo.cl");
  std::string owner_ = svc_.login("duena@tienda-demo.cl");
  std::unique_ptr<Db> db_ = svc_.open_db();
  // Each dereference needs the branch to exist under exactly this name in the demo data.
  std::int64_t matriz_ = *db_->scalar("SELECT id FROM branches WHERE name = 'Casa Matriz'");
  std::int64_t centro_ = *db_->scalar("SELECT id FROM branches WHERE name = 'Sucursal Centro'");
  std::int64_t bodega_ = *db_->scalar("SELECT id FROM branches WHERE name = 'Bodega'");
  // Counts sale_body calls so that bodies get key-1, key-2 and so on, each new within one test.
  int keys_ = 0;

  // A product of the demo shop with a known price and stock in Casa Matriz.
  std::int64_t product(std::int64_t price, bool bulk = false, std::int64_t stock = 100'000) {
    // Static, so names and SKUs stay distinct across every test in the process, not just within
    // one fixture instance.
    static int n = 0;
    ++n;
    // Inserted straight into company 1; a bulk product sells by the kilo and gets kg as its unit,
    // while a unit product gets a null unit.
    db_->run(
        "INSERT INTO products (company_id, name, sku, price, sale_mode, sale_unit, created_at, updated_at) "
        "VALUES (1, ?, ?, ?, ?, ?, '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z')",
        "Producto de prueba " + std::to_string(n), "TEST-" + std::to_string(n), price, bulk ? "bulk" : "unit",
        bulk ? std::optional<std::string>("kg") : std::nullopt);
    const auto id = db_->last_insert_id();
    // Stock goes only to Casa Matriz; tests that sell from another branch add that branch's row
    // themselves.
    db_->run("INSERT INTO product_stock (product_id, branch_id, quantity) VALUES (?, ?, ?)", id, matriz_, stock);
    return id;
  }
  std::int64_t stock(std::int64_t product_id, std::int64_t branch) {
    // A missing row reads as 0, the same as an empty shelf.
    return db_->scalar("SELECT quantity FROM product_stock WHERE product_id = ? AND branch_id = ?", product_id, branch)
        .value_or(0);
  }
  void open_register(std::int64_t branch, std::int64_t amount = 20000) {
    // Opens the branch's drawer through the API as the cashier. A failed ASSERT here returns only
    // from this helper, so the test is marked failed but the caller carries on.
    const auto a = svc_.post("/api/cash/sessions", json{{"branch_id", branch}, {"opening_amount", amount}, {"notes", nullptr}},
                             cashier_);
    ASSERT_EQ(a.status, 201) << a.body.dump();
  }
  static json line(std::int64_t product_id, json quantity, json extra = json::object()) {
    // The defaults are a plain delivered catalogue line with no discount; extra replaces any field
    // by name, so a test can set stock_branch_id, sell_without_stock or delivery details.
    json l{{"item_type", "catalog"}, {"product_id", product_id}, {"quantity", quantity}, {"stock_branch_id", nullptr},
           {"delivery_status", "delivered"}, {"delivery_notes", nullptr}, {"discount_value", 0},
           {"discount_type", "amount"}, {"sell_without_stock", false}};
    for (const auto& [k, v] : extra.items()) l[k] = v;
    return l;
  }
  // A createSale body as the screen builds it, paid in cash.
  json sale_body(json items, std::int64_t cash, json extra = json::object()) {
    // A cash value above zero becomes a single cash payment of that amount; zero leaves payments
    // empty for extra to supply, as the split-payment tests do.
    json body{{"items", std::move(items)},
              {"payments", cash > 0 ? json::array({json{{"method", "cash"}, {"amount", cash}, {"note", nullptr}}})
                                    : json::array()},
              {"payment_method", "cash"},
              {"discount_value", 0},
              {"discount_type", "amount"},
              {"points_redeem", 0},
              {"skip_dte", false},
              {"skip_dte_reason", nullptr},
              {"branch_id", matriz_},
              {"seller_id", nullptr},
              {"document_type", "boleta"},
              {"customer_rut", nullptr},
              {"customer_name", nullptr},
              {"customer_giro", nullptr},
              {"customer_address", nullptr},
              {"customer_comuna", nullptr},
              {"customer_id", nullptr},
              {"delivery_method", nullptr},
              {"pickup_branch_id", nullptr},
              {"shipping_address", nullptr},
              {"shipping_cost", nullptr},
              {"awaiting_payment", true},
              {"idempotency_key", "key-" + std::to_string(++keys_)}};
    // Fields in extra overwrite the ones above, the idempotency key and branch included.
    for (const auto& [k, v] : extra.items()) body[k] = v;
    return body;
  }
  RunningService::Answer create(const json& body, const std::string& token = "") {
    // An empty token means the cashier.
    return svc_.post("/api/sales", body, token.empty() ? cashier_ : token);
  }
  // Expects 201 but returns the body either way, so a failed create hands its error body on to the
  // caller.
  json created(const json& body, const std::string& token = "") {
    const auto a = create(body, token);
    EXPECT_EQ(a.status, 201) << a.body.dump();
    return a.body;
  }
  RunningService::Answer confirm(std::int64_t id, const std::string& token = "") {
    return svc_.post("/api/sales/" + std::to_string(id) + "/confirm-payment", json::object(),
                     token.empty() ? cashier_ : token);
  }
  RunningService::Answer confirm_with(std::int64_t id, const json& body) {
    return svc_.post("/api/sales/" + std::to_string(id) + "/confirm-payment", body, cashier_);
  }
  // The drawer closed by hand, as a cashier's closing would leave it.
  void close_register(std::int64_t branch) {
    // Closes every open drawer of the branch directly in the table, without going through the API.
    db_->run("UPDATE cash_sessions SET status = 'closed', closed_at = '2026-01-01T00:00:00Z' WHERE branch_id = ? AND "
             "status = 'open'",
             branch);
  }
  RunningService::Answer reject(std::int64_t id) {
    return svc_.post("/api/sales/" + std::to_string(id) + "/reject-payment", json::object(), cashier_);
  }
  // A NULL result, such as SUM over no rows, comes back as -1 so that it cannot pass for zero.
  std::int64_t count(const std::string& sql) { return db_->scalar(sql).value_or(-1); }
  void set_settings(const std::string& settings_json) {
    // SQLite's json_patch merges the given keys into the stored settings, so each call changes
    // only the keys it names, and settings from earlier calls in the test stay in force.
    db_->run("UPDATE companies SET settings = json_patch(settings, ?) WHERE id = 1", settings_json);
  }
};

}  // namespace quelmora::service::testing
