// Stock outside sales on the real service and a real SQLite file: adjustments, transfers and
// distributions, with sales in between; the stock of every product at every branch is the sum of
// its movements; racing transfers for the last units; keys that replay; other shops' ids; bulk
// quantities in thousandths; and what a cashier may not do.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <thread>

#include "selling/checkout_fixture.hpp"

namespace quelmora::service::testing {
namespace {

// Drives the running service over HTTP and then reads the SQLite file directly to check stock
// after adjustments, transfers, distributions, sales and product-form edits. The fixture extends
// Checkout with helpers that build request bodies: each one gets a fresh idempotency key and uses
// the owner's token unless another is given. unexplained_stock cross-checks every product_stock
// row against the sum of its stock_movements. The tests then cover racing transfers, the
// reserved-stock floor, all-or-nothing distributions, idempotency replay, isolation between
// companies, bulk quantities kept in thousandths, and what a cashier is refused.
class Stock : public Checkout {
 protected:
  // Counter behind key(). gtest builds a new fixture for each test, so keys start again at
  // stock-key-1 in every test and are unique within it.
  int stock_keys_ = 0;

  // A product made through the product form, with its first stock per branch.
  std::int64_t make(const std::string& sku, std::map<std::int64_t, json> stocks, bool bulk = false) {
    json list = json::array();
    for (const auto& [branch, quantity] : stocks) {
      list.push_back(json{{"branch_id", branch}, {"quantity", quantity}, {"reorder_point", nullptr}});
    }
    json body{{"sku", sku}, {"name", "Producto " + sku}, {"price", 1000}, {"stocks", list},
              {"sale_mode", bulk ? "bulk" : "unit"}, {"sale_unit", bulk ? json("kg") : json(nullptr)}};
    const auto a = svc_.post("/api/products", body, owner_);
    EXPECT_EQ(a.status, 201) << a.body.dump();
    return a.body.value("id", std::int64_t{0});
  }
  // Pre-increment makes the first key end in 1, and every call yields a key not used before in the
  // test.
  std::string key() { return "stock-key-" + std::to_string(++stock_keys_); }
  // An empty token means the owner and an empty k means a fresh key, so plain calls never replay.
  // Passing the same k on purpose is how replay is tested.
  RunningService::Answer adjust(std::int64_t product, std::int64_t branch, json delta, const std::string& token = "",
                                std::string k = "") {
    return svc_.post("/api/products/" + std::to_string(product) + "/adjust-stock",
                     json{{"branch_id", branch}, {"delta", delta}, {"idempotency_key", k.empty() ? key() : k}},
                     token.empty() ? owner_ : token);
  }
  // The key is drawn when the body is built, not when it is sent, so sending one body twice
  // replays it and building two bodies makes two distinct requests.
  json transfer_body(std::int64_t from, std::int64_t to, json lines) {
    return json{{"source_branch_id", from}, {"dest_branch_id", to}, {"lines", std::move(lines)},
                {"notes", nullptr}, {"idempotency_key", key()}};
  }
  static json lines(std::int64_t product, json quantity) {
    return json::array({json{{"product_id", product}, {"quantity", quantity}}});
  }
  RunningService::Answer transfer(const json& body, const std::string& token = "") {
    return svc_.post("/api/stock-transfers", body, token.empty() ? owner_ : token);
  }
  // Every stock row of the database whose movements do not add up to it, as text.
  std::vector<std::string> unexplained_stock() {
    std::vector<std::string> out;
    Stmt s = db_->prepare(
        "SELECT ps.product_id, ps.branch_id, ps.quantity, COALESCE((SELECT SUM(m.quantity_change) FROM stock_movements "
        "m WHERE m.product_id = ps.product_id AND m.branch_id = ps.branch_id), 0) FROM product_stock ps");
    while (s.step()) {
      if (s.int_at(2) != s.int_at(3)) {
        out.push_back(fmt::format("product {} branch {}: stock {} movements {}", s.int_at(0), s.int_at(1), s.int_at(2),
                                  s.int_at(3)));
      }
    }
    return out;
  }
};

// Trace for the shirt at matriz: 10, minus 2 sold, minus 1 adjusted, minus 4 transferred, plus 5
// distributed, gives 8. At centro, the adjustment of 3 and the transfer of 4 give 7, which is the
// previous_quantity the form sends before setting it to 9.
TEST_F(Stock, EveryStockIsTheSumOfItsMovementsAfterSalesAdjustmentsTransfersAndDistributions) {
  const auto shirt = make("MOV-1", {{matriz_, 10}, {bodega_, 20}});
  const auto flour = make("MOV-2", {{bodega_, 5.5}}, true);
  EXPECT_TRUE(unexplained_stock().empty());

  open_register(matriz_);
  const json sale = created(sale_body(json::array({line(shirt, 2)}), 2000));
  ASSERT_EQ(confirm(sale["id"]).status, 200);
  ASSERT_EQ(adjust(shirt, centro_, 3).status, 200);
  ASSERT_EQ(adjust(shirt, matriz_, -1).status, 200);
  ASSERT_EQ(transfer(transfer_body(matriz_, centro_, lines(shirt, 4))).status, 201);
  // The two targets become two transfers. Only the matriz target carries the shirt, and the flour
  // leaves bodega in two lines, 1.25 and 0.5.
  const auto d = svc_.post(
      "/api/stock-transfers/distribute",
      json{{"source_branch_id", bodega_},
           {"targets", json::array({json{{"dest_branch_id", matriz_},
                                         {"lines", json::array({json{{"product_id", shirt}, {"quantity", 5}},
                                                                json{{"product_id", flour}, {"quantity", 1.25}}})}},
                                    json{{"dest_branch_id", centro_}, {"lines", lines(flour, 0.5)}}})},
           {"notes", "Llegó el pedido"},
           {"idempotency_key", key()}},
      owner_);
  ASSERT_EQ(d.status, 201) << d.body.dump();
  EXPECT_EQ(d.body["transfer_ids"].size(), 2u);
  // The form's absolute count of a branch, after everything else moved it.
  const auto edit = svc_.patch("/api/products/" + std::to_string(shirt),
                               json{{"stocks", json::array({json{{"branch_id", centro_},
                                                                 {"quantity", 9},
                                                                 {"previous_quantity", 7},
                                                                 {"reorder_point", nullptr}}})}},
                               owner_);
  ASSERT_EQ(edit.status, 200) << edit.body.dump();

  // 10 - 2 - 1 - 4 + 5 = 8.
  EXPECT_EQ(stock(shirt, matriz_), 10 - 2 - 1 - 4 + 5);
  EXPECT_EQ(stock(shirt, centro_), 9);
  EXPECT_EQ(stock(shirt, bodega_), 15);
  // Bulk stock is counted in thousandths: 5.5 kg is 5500, and 5500 - 1250 - 500 leaves 3750.
  EXPECT_EQ(stock(flour, bodega_), 3750);
  EXPECT_EQ(stock(flour, matriz_), 1250);
  EXPECT_EQ(stock(flour, centro_), 500);
  EXPECT_EQ(unexplained_stock(), std::vector<std::string>{});
  // Each movement says where the stock stood before and after it, who made it and why.
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_movements WHERE quantity_after - quantity_before != quantity_change"), 0);
  EXPECT_EQ(count(fmt::format("SELECT COUNT(*) FROM stock_movements WHERE product_id = {} AND reason IN "
                              "('sale', 'adjustment', 'transfer_out', 'transfer_in', 'product_form') AND user_id IS NULL",
                              shirt)),
            0);
  // One transfer_out comes from the direct transfer out of matriz and one from the distribution
  // out of bodega.
  EXPECT_EQ(count(fmt::format("SELECT COUNT(*) FROM stock_movements WHERE product_id = {} AND reason = 'transfer_out' "
                              "AND transfer_id IS NOT NULL",
                              shirt)),
            2);
  // The product remembers the transfers it took part in.
  const auto impact = svc_.get("/api/products/" + std::to_string(shirt) + "/delete-impact", owner_);
  // The direct transfer plus the distribution's matriz transfer. The centro transfer moved only
  // flour.
  EXPECT_EQ(impact.body["transfers_count"], 2);
  EXPECT_EQ(impact.body["sales_count"], 1);
}

TEST_F(Stock, ChangingAProductBetweenUnitAndBulkKeepsItsMovementsInStep) {
  const auto rope = make("MOV-3", {{matriz_, 3}});
  // After the switch to bulk, the 3 units are held as 3000 thousandths, which the two half-metre
  // adjustments below bring to 4000.
  ASSERT_EQ(svc_.patch("/api/products/" + std::to_string(rope), json{{"sale_mode", "bulk"}, {"sale_unit", "m"}}, owner_)
                .status,
            200);
  // Half a metre twice: each movement alone rounds down to no whole unit, the two together make one.
  ASSERT_EQ(adjust(rope, matriz_, 0.5).status, 200);
  ASSERT_EQ(adjust(rope, matriz_, 0.5).status, 200);
  ASSERT_EQ(svc_.patch("/api/products/" + std::to_string(rope), json{{"sale_mode", "unit"}}, owner_).status, 200);
  // 3 + 0.5 + 0.5 = 4 once the product is back to whole units.
  EXPECT_EQ(stock(rope, matriz_), 4);
  EXPECT_EQ(unexplained_stock(), std::vector<std::string>{});
}

TEST_F(Stock, TwoTransfersRacingForTheLastUnitsOneWinsTheOtherIsRefused) {
  const auto lamp = make("RACE-1", {{matriz_, 3}});
  // Each body asks for all 3 lamps, so both cannot succeed. The bodies have distinct keys, so
  // neither replays the other.
  const json first = transfer_body(matriz_, centro_, lines(lamp, 3));
  const json second = transfer_body(matriz_, bodega_, lines(lamp, 3));
  // Each thread writes only its own Answer, and both are read after join, so the lambdas can
  // capture by reference.
  RunningService::Answer a, b;
  std::thread one([&] { a = transfer(first); });
  std::thread two([&] { b = transfer(second); });
  one.join();
  two.join();
  // A multiset makes the check independent of which thread won.
  std::multiset<int> statuses{a.status, b.status};
  EXPECT_EQ(statuses, (std::multiset<int>{201, 409})) << a.body.dump() << b.body.dump();
  const auto& refused = a.status == 409 ? a : b;
  EXPECT_EQ(refused.body["detail"]["error_code"], "insufficient_stock");
  EXPECT_EQ(stock(lamp, matriz_), 0);
  EXPECT_EQ(stock(lamp, centro_) + stock(lamp, bodega_), 3);
  // No row may go negative, which would be the result if both transfers had passed the stock check
  // before either wrote.
  EXPECT_EQ(count("SELECT COUNT(*) FROM product_stock WHERE quantity < 0 AND product_id = " + std::to_string(lamp)), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_transfers WHERE company_id = 1"), 1);
  EXPECT_EQ(unexplained_stock(), std::vector<std::string>{});
}

TEST_F(Stock, TheFloorHoldsInTheServiceWhateverTheScreenSends) {
  const auto cup = make("FLOOR-1", {{matriz_, 3}});
  // Writes the reservation straight into the database. Of the 3 cups, 2 are then held, which
  // leaves 1 that may be taken away.
  db_->run("UPDATE product_stock SET reserved_quantity = 2 WHERE product_id = ? AND branch_id = ?", cup, matriz_);
  const auto too_far = adjust(cup, matriz_, -2);
  EXPECT_EQ(too_far.status, 409);
  EXPECT_EQ(too_far.body["detail"]["message"],
            "No puedes descontar lo reservado (2 en un pedido pendiente). En Casa Matriz puedes restar hasta 1.");
  // The same floor applies to transfers: moving 2 would also cut into the reserved units.
  EXPECT_EQ(transfer(transfer_body(matriz_, centro_, lines(cup, 2))).status, 409);
  EXPECT_EQ(stock(cup, matriz_), 3);
  const auto fine = adjust(cup, matriz_, -1);
  ASSERT_EQ(fine.status, 200) << fine.body.dump();
  // 3 - 1 = 2. The reply lists the product's stocks and only one branch was given, so index 0 is
  // matriz.
  EXPECT_EQ(fine.body["stocks"][0]["quantity"], 2);
  // Nothing left to take from: a branch already at zero cannot go lower.
  const auto empty = make("FLOOR-2", {{centro_, 0}});
  EXPECT_EQ(adjust(empty, centro_, -1).status, 409);
  EXPECT_EQ(stock(empty, centro_), 0);
}

TEST_F(Stock, ADistributionThatDoesNotFitMovesNothing) {
  const auto jar = make("DIST-1", {{bodega_, 4}});
  const auto lid = make("DIST-2", {{bodega_, 10}});
  // No single line is too large, since 3 jars and 2 jars are each below 4. It is the two targets
  // together that ask for 5 jars from bodega's 4.
  const auto d = svc_.post(
      "/api/stock-transfers/distribute",
      json{{"source_branch_id", bodega_},
           {"targets", json::array({json{{"dest_branch_id", matriz_},
                                         {"lines", json::array({json{{"product_id", jar}, {"quantity", 3}},
                                                                json{{"product_id", lid}, {"quantity", 3}}})}},
                                    json{{"dest_branch_id", centro_}, {"lines", lines(jar, 2)}}})},
           {"notes", nullptr},
           {"idempotency_key", key()}},
      owner_);
  EXPECT_EQ(d.status, 409);
  EXPECT_EQ(d.body["detail"]["message"],
            "No alcanza el stock en Bodega: Producto DIST-1 (hay 4, pides 5). No se repartió nada: ajusta las "
            "cantidades y vuelve a intentarlo.");
  // The lid line would have fitted, yet it did not move either: the whole distribution is refused.
  EXPECT_EQ(stock(jar, bodega_), 4);
  EXPECT_EQ(stock(lid, bodega_), 10);
  EXPECT_EQ(stock(lid, matriz_), 0);
  // Not even a transfer header is left behind.
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_transfers"), 0);
}

TEST_F(Stock, ARepeatedKeyReplaysAndTheSameKeyWithAnotherBodyIsRefused) {
  const auto pen = make("KEY-1", {{matriz_, 10}});
  const json body = transfer_body(matriz_, centro_, lines(pen, 2));
  // A fresh pen holds 10, so moving 2 leaves 8.
  const auto first = transfer(body);
  ASSERT_EQ(first.status, 201) << first.body.dump();
  EXPECT_EQ(first.body["total_items"], 2);
  const auto again = transfer(body);
  EXPECT_EQ(again.status, 201);
  // The replay returns the stored answer with its status and does not move stock a second time.
  EXPECT_EQ(again.body, first.body);
  EXPECT_EQ(stock(pen, matriz_), 8);

  // Same key, different quantity: the service refuses it rather than replaying the old answer or
  // applying the new one.
  json changed = body;
  changed["lines"][0]["quantity"] = 3;
  const auto other = transfer(changed);
  EXPECT_EQ(other.status, 409);
  EXPECT_EQ(other.body["detail"]["error_code"], "idempotency_key_reused");
  EXPECT_EQ(stock(pen, matriz_), 8);

  // 8 + 5 = 13, applied once even though the key is then sent twice more.
  const auto once = adjust(pen, matriz_, 5, "", "adjust-once");
  ASSERT_EQ(once.status, 200);
  EXPECT_EQ(adjust(pen, matriz_, 5, "", "adjust-once").body, once.body);
  // Refused, so the third call neither replays nor adds 6.
  EXPECT_EQ(adjust(pen, matriz_, 6, "", "adjust-once").status, 409);
  EXPECT_EQ(stock(pen, matriz_), 13);
  // Without a key nothing moves: a retry could not be recognised.
  const auto keyless = svc_.post("/api/products/" + std::to_string(pen) + "/adjust-stock",
                                 json{{"branch_id", matriz_}, {"delta", 1}}, owner_);
  EXPECT_EQ(keyless.status, 422);
  EXPECT_EQ(stock(pen, matriz_), 13);
}

TEST_F(Stock, AnotherShopsBranchesAndProductsAreNotFound) {
  // Creates a second company through the public signup. Its reply carries the new company's id and
  // an owner token.
  const auto reg = svc_.post("/api/auth/register", json{{"company_name", "Otra Tienda"},
                                                        {"company_rut", "12.345.678-5"},
                                                        {"full_name", "Olga Tapia"},
                                                        {"email", "olga@otra.cl"},
                                                        {"password", "Otra2026!"},
                                                        {"accepted_terms", true}});
  ASSERT_EQ(reg.status, 201) << reg.body.dump();
  const std::int64_t other_company = reg.body["company"]["id"];
  // Reads the other company's branch straight from the database, because the test needs an id the
  // first owner must not be able to use.
  const std::int64_t theirs = *db_->scalar("SELECT id FROM branches WHERE company_id = ?", other_company);
  const std::string other_owner = reg.body["access_token"];
  const auto mine = make("SCOPE-1", {{matriz_, 5}});

  // Every id belonging to the other company answers 404, in either direction of a transfer and for
  // an adjustment.
  EXPECT_EQ(transfer(transfer_body(matriz_, theirs, lines(mine, 1))).status, 404);
  EXPECT_EQ(transfer(transfer_body(theirs, matriz_, lines(mine, 1))).status, 404);
  EXPECT_EQ(adjust(mine, theirs, 1).status, 404);
  // Their owner reaches neither my product nor my branches nor my history.
  EXPECT_EQ(adjust(mine, matriz_, -1, other_owner).status, 404);
  EXPECT_EQ(svc_.post("/api/stock-transfers", transfer_body(matriz_, centro_, lines(mine, 1)), other_owner).status, 404);
  // A real transfer exists by now, so the empty list and the 404 below show that it is hidden from
  // the other company and not merely absent.
  ASSERT_EQ(transfer(transfer_body(matriz_, centro_, lines(mine, 1))).status, 201);
  const auto their_list = svc_.get("/api/stock-transfers", other_owner);
  EXPECT_EQ(their_list.status, 200);
  EXPECT_EQ(their_list.body, json::array());
  const std::int64_t transfer_id = *db_->scalar("SELECT MAX(id) FROM stock_transfers");
  EXPECT_EQ(svc_.get("/api/stock-transfers/" + std::to_string(transfer_id), other_owner).status, 404);
  // 5 - 1: only the transfer at 245 moved a pen.
  EXPECT_EQ(stock(mine, matriz_), 4);
  EXPECT_EQ(stock(mine, theirs), 0);
}

TEST_F(Stock, BulkQuantitiesTravelInWholeThousandthsAndUnitQuantitiesAreWhole) {
  // A bulk product is posted as 2.5 kg and stored as 2500 thousandths. The unit product holds 2000
  // whole units.
  const auto cheese = make("BULK-1", {{bodega_, 2.5}}, true);
  const auto soap = make("UNIT-1", {{bodega_, 2000}});
  // Thousandths are the finest step accepted, so 1.255 kg is taken exactly: 2500 - 1255 leaves
  // 1245 at bodega.
  const auto moved = transfer(transfer_body(bodega_, centro_, lines(cheese, 1.255)));
  ASSERT_EQ(moved.status, 201) << moved.body.dump();
  EXPECT_EQ(moved.body["total_items"], 1.255);
  EXPECT_EQ(stock(cheese, bodega_), 1245);
  EXPECT_EQ(stock(cheese, centro_), 1255);
  // The API reports quantities back in kg, converting 1255 and 1245 to 1.255 and 1.245.
  const auto record = svc_.get("/api/products/" + std::to_string(cheese), owner_);
  // Stock rows are keyed by branch, so the checks do not depend on the order the service lists
  // them in.
  std::map<std::int64_t, json> by_branch;
  for (const auto& entry : record.body["stocks"]) by_branch[entry["branch_id"]] = entry["quantity"];
  EXPECT_EQ(by_branch[centro_], 1.255);
  EXPECT_EQ(by_branch[bodega_], 1.245);
  const auto history = svc_.get("/api/stock-transfers", owner_);
  ASSERT_EQ(history.status, 200);
  // The newest transfer comes first, and here it is the only one.
  EXPECT_EQ(history.body[0]["items"][0]["quantity"], 1.255);
  EXPECT_EQ(history.body[0]["source_branch_name"], "Bodega");
  EXPECT_EQ(history.body[0]["dest_branch_name"], "Sucursal Centro");
  EXPECT_EQ(history.body[0]["created_by_name"], "Daniela Ortiz");

  // Each case is written as raw JSON text rather than built as a json value, so the service
  // receives exactly the spelling under test, such as 1.000 or a quoted number.
  struct Case {
    const char* what;
    std::int64_t product;
    std::string quantity;  // as the JSON text carries it
  };
  // All six are refused with 422. 0.0005 kg is finer than a thousandth. 1.000 and 1.5 are not
  // whole units. A negative number, zero and a string are also refused.
  const Case refused[] = {
      {"four decimals of kilo", cheese, "0.0005"},
      {"a unit product written with a thousands point", soap, "1.000"},
      {"a fraction of a unit product", soap, "1.5"},
      {"a negative amount", soap, "-2"},
      {"zero", cheese, "0"},
      {"a text", soap, "\"3\""},
  };
  for (const auto& c : refused) {
    const std::string body = fmt::format(
        R"({{"source_branch_id": {}, "dest_branch_id": {}, "lines": [{{"product_id": {}, "quantity": {}}}], "notes": null, "idempotency_key": "{}"}})",
        bodega_, centro_, c.product, c.quantity, key());
    // Goes through the bare HTTP client so the hand-written body is sent unchanged. An empty
    // result means the request itself failed.
    const auto r = svc_.client().Post("/api/stock-transfers", bearer(owner_), body, "application/json");
    ASSERT_TRUE(r) << c.what;
    EXPECT_EQ(r->status, 422) << c.what << ": " << r->body;
  }
  // Neither product moved: the stock is the same as after the transfer at 258.
  EXPECT_EQ(stock(soap, bodega_), 2000);
  EXPECT_EQ(stock(cheese, bodega_), 1245);
}

// Each stock-moving endpoint, the transfer list and the bulk archive refuse a cashier with 403.
TEST_F(Stock, ACashierCannotMoveStockNorSeeTheTransfers) {
  const auto box = make("ROLE-1", {{matriz_, 5}});
  EXPECT_EQ(adjust(box, matriz_, 1, cashier_).status, 403);
  EXPECT_EQ(transfer(transfer_body(matriz_, centro_, lines(box, 1)), cashier_).status, 403);
  EXPECT_EQ(svc_.post("/api/stock-transfers/distribute",
                      json{{"source_branch_id", matriz_},
                           {"targets", json::array({json{{"dest_branch_id", centro_}, {"lines", lines(box, 1)}}})},
                           {"notes", nullptr},
                           {"idempotency_key", key()}},
                      cashier_)
                .status,
            403);
  EXPECT_EQ(svc_.get("/api/stock-transfers", cashier_).status, 403);
  EXPECT_EQ(svc_.post("/api/products/bulk-deactivate-zero-stock?preview=false", json::object(), cashier_).status, 403);
  EXPECT_EQ(stock(box, matriz_), 5);
  EXPECT_EQ(stock(box, centro_), 0);
}

TEST_F(Stock, ArchivingWithoutStockTakesOnlyActiveCountedProductsAtZeroEverywhere) {
  // The fixture may already hold products that qualify, so the expected counts below are taken
  // relative to this first preview.
  const auto preview_before = svc_.post("/api/products/bulk-deactivate-zero-stock?preview=true", json::object(), owner_);
  ASSERT_EQ(preview_before.status, 200);
  const std::int64_t already = preview_before.body["affected"];
  const auto empty = make("ZERO-1", {{matriz_, 0}, {bodega_, 0}});
  const auto stocked = make("ZERO-2", {{bodega_, 1}});
  const auto oversold = make("ZERO-3", {{matriz_, 0}});
  // Forces a negative stock that no endpoint would produce. A product below zero does not count as
  // being at zero.
  db_->run("UPDATE product_stock SET quantity = -1 WHERE product_id = ?", oversold);

  const auto preview = svc_.post("/api/products/bulk-deactivate-zero-stock?preview=true", json::object(), owner_);
  ASSERT_EQ(preview.status, 200);
  // Only the product at zero at both branches is added. The stocked one and the oversold one are
  // left out.
  EXPECT_EQ(preview.body["affected"], already + 1);
  // The sample list is capped at eight names however many products qualify.
  EXPECT_LE(preview.body["sample_names"].size(), 8u);
  // A preview counts without changing anything: the empty product is still active.
  EXPECT_EQ(count("SELECT COUNT(*) FROM products WHERE is_active = 0 AND id = " + std::to_string(empty)), 0);

  const auto applied = svc_.post("/api/products/bulk-deactivate-zero-stock?preview=false", json::object(), owner_);
  ASSERT_EQ(applied.status, 200);
  EXPECT_EQ(applied.body["affected"], already + 1);
  // count returns the first column of the first row, so 0 here means is_active is 0.
  EXPECT_EQ(count("SELECT is_active FROM products WHERE id = " + std::to_string(empty)), 0);
  EXPECT_EQ(count("SELECT is_active FROM products WHERE id = " + std::to_string(stocked)), 1);
  EXPECT_EQ(count("SELECT is_active FROM products WHERE id = " + std::to_string(oversold)), 1);
  // After the archive nothing qualifies any more, so the preview is empty.
  const auto after = svc_.post("/api/products/bulk-deactivate-zero-stock?preview=true", json::object(), owner_);
  EXPECT_EQ(after.body["affected"], 0);
  EXPECT_EQ(after.body["sample_names"], json::array());
}

}  // namespace
}  // namespace quelmora::service::testing
