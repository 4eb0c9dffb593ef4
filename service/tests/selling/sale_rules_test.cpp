// The selling rules the counter shows, enforced again by the service: who may skip the receipt,
// prices and stock that changed under the cart, the drawer and the stock at confirmation, numbers
// beyond their limits, the card voucher's amount, the discounts of a sale, and a sale sent many
// times at once.

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <thread>

#include "selling/checkout_fixture.hpp"
#include "support/support.hpp"

namespace quelmora::service::testing {
namespace {

using Rules = Checkout;

TEST_F(Rules, APriceChangedSinceTheCartWasReadIsAConflictThatNamesEachLine) {
  open_register(matriz_);
  set_settings(R"({"open_sale_policy": "owner"})");
  const auto coffee = product(8990);
  const auto oil = product(2990);
  const auto rice = product(1000, true);
  const json open{{"item_type", "open"}, {"description", "Ajuste de cadena"}, {"amount", 5000}};
  // Builds the same four lines with the coffee and rice prices the cart claims to have shown, so
  // the first sale and the stale one differ only in what the service now charges.
  const auto body = [&](std::int64_t coffee_price, std::int64_t rice_price, std::int64_t total) {
    return sale_body(json::array({open, line(coffee, 2, {{"unit_price", coffee_price}}),
                                  line(oil, 1, {{"unit_price", 2990}}), line(rice, 1.5, {{"unit_price", rice_price}})}),
                     total);
  };
  // The cart's prices are the service's: the sale is made.
  EXPECT_EQ(create(body(8990, 1000, 5000 + 2 * 8990 + 2990 + 1500), owner_).status, 201);

  // Both prices are raised after the first sale, so a cart still carrying 8990 and 1000 now
  // disagrees with the catalogue on two of its lines.
  db_->run("UPDATE products SET price = 9490 WHERE id = ?", coffee);
  db_->run("UPDATE products SET price = 1200 WHERE id = ?", rice);
  // Row counts are taken before the refused request so the checks further down can prove that it
  // wrote nothing.
  const auto sales = count("SELECT COUNT(*) FROM sales");
  const auto keys = count("SELECT COUNT(*) FROM idempotency_keys");
  // The stale total agrees with the cart's own old prices, so the refusal has to come from the
  // per-line price comparison and not from a total that fails to add up.
  const json stale = body(8990, 1000, 5000 + 2 * 8990 + 2990 + 1500);
  const auto refused = create(stale, owner_);
  ASSERT_EQ(refused.status, 409) << refused.body.dump();
  const json& detail = refused.body["detail"];
  EXPECT_EQ(detail["error_code"], "prices_changed");
  // Only the lines whose price moved are listed, keyed by their position in the items array with
  // the open line counted. The oil line at index 2 kept its price and must be absent.
  EXPECT_EQ(detail["lines"], json::parse(R"([{"index": 1, "product_id": )" + std::to_string(coffee) +
                                         R"(, "price": 9490, "cart_price": 8990}, {"index": 3, "product_id": )" +
                                         std::to_string(rice) + R"(, "price": 1200, "cart_price": 1000}])"));
  const std::string message = detail["message"];
  // The message shows prices with a dot as the thousands separator and marks the weighed product's
  // price per kg, old → new.
  for (const std::string shown : {"Producto de prueba", "$8.990 → $9.490", "$1.000/kg → $1.200/kg"}) {
    EXPECT_NE(message.find(shown), std::string::npos) << shown << " in " << message;
  }
  // The oil's unchanged $2.990 must not be mentioned, so the message is limited to the changed
  // lines.
  EXPECT_EQ(message.find("$2.990"), std::string::npos) << message;
  // Nothing is stored, not even the key: the same key works once the cart has the new prices.
  EXPECT_EQ(count("SELECT COUNT(*) FROM sales"), sales);
  EXPECT_EQ(count("SELECT COUNT(*) FROM idempotency_keys"), keys);
  // The new total is 5000 + 2 × 9490 + 2990 + 1.5 × 1200 = 5000 + 18980 + 2990 + 1800 = 28770.
  json repriced = body(9490, 1200, 5000 + 2 * 9490 + 2990 + 1800);
  // Reusing the refused request's key would collide if the refusal had stored it. That this sale
  // is made is what proves no key was kept.
  repriced["idempotency_key"] = stale["idempotency_key"];
  const auto made = create(repriced, owner_);
  ASSERT_EQ(made.status, 201) << made.body.dump();
  EXPECT_EQ(made.body["total"], 5000 + 2 * 9490 + 2990 + 1800);

  // A cart that does not say its prices is priced as the service prices it.
  json silent = sale_body(json::array({line(coffee, 1)}), 9490);
  // The unit_price is omitted and the total 9490 matches the raised coffee price, so a line
  // without a claimed price is accepted at the catalogue price.
  EXPECT_EQ(create(silent).status, 201);
  // A price the cart could not have shown is a mistake in the request, not a changed price.
  for (const json& wrong : {json(8990.5), json(-1), json("8990"), json(1e300)}) {
    const auto a = create(sale_body(json::array({line(coffee, 1, {{"unit_price", wrong}})}), 9490));
    EXPECT_EQ(a.status, 422) << wrong.dump() << a.body.dump();
  }
}

TEST_F(Rules, StockThatRanOutMeanwhileIsAConflictWithWhatIsLeft) {
  open_register(matriz_);
  const auto shirt = product(5000, false, 2);
  const auto cheese = product(10000, true, 1500);
  const auto spare = product(1000, false, 50);
  const auto sales = count("SELECT COUNT(*) FROM sales");
  // The spare line at index 0 has 50 in stock, so only the shirt (3 of 2) and the cheese (2 of
  // 1.5) are reported. The total is 1000 + 15000 + 20000.
  const auto refused =
      create(sale_body(json::array({line(spare, 1), line(shirt, 3), line(cheese, 2)}), 1000 + 3 * 5000 + 20000));
  ASSERT_EQ(refused.status, 409) << refused.body.dump();
  EXPECT_EQ(refused.body["detail"]["error_code"], "stock_changed");
  const json& lines = refused.body["detail"]["lines"];
  ASSERT_EQ(lines.size(), 2u) << lines.dump();
  // A line that names no stock branch reports stock_branch_id as null, meaning the stock of the
  // sale's own branch was checked.
  EXPECT_EQ(lines[0], (json{{"index", 1}, {"product_id", shirt}, {"stock_branch_id", nullptr}, {"available", 2}}));
  EXPECT_EQ(lines[1]["index"], 2);
  EXPECT_EQ(lines[1]["product_id"], cheese);
  EXPECT_DOUBLE_EQ(lines[1]["available"].get<double>(), 1.5);
  const std::string message = refused.body["detail"]["message"];
  // The message names the branch whose stock ran short, here the register's own branch.
  EXPECT_NE(message.find("Casa Matriz"), std::string::npos) << message;
  EXPECT_EQ(count("SELECT COUNT(*) FROM sales"), sales);

  // From a branch of its own, which has none: that branch is named.
  const auto from_bodega = create(sale_body(json::array({line(shirt, 1, {{"stock_branch_id", bodega_}})}), 5000));
  ASSERT_EQ(from_bodega.status, 409) << from_bodega.body.dump();
  EXPECT_EQ(from_bodega.body["detail"]["lines"][0]["stock_branch_id"], bodega_);
  EXPECT_EQ(from_bodega.body["detail"]["lines"][0]["available"], 0);
  // Reserved units are not free to sell.
  db_->run("UPDATE product_stock SET reserved_quantity = 1 WHERE product_id = ?", shirt);
  const auto reserved = create(sale_body(json::array({line(shirt, 2)}), 10000));
  ASSERT_EQ(reserved.status, 409);
  EXPECT_EQ(reserved.body["detail"]["lines"][0]["available"], 1);

  // The seller confirmed having them: sold, and marked.
  const json over = created(sale_body(json::array({line(shirt, 3, {{"sell_without_stock", true}})}), 15000));
  EXPECT_TRUE(over["items"][0]["sell_without_stock"].get<bool>());
  // A bulk product is weighed: it cannot be sold past its stock.
  const auto bulk_over = create(sale_body(json::array({line(cheese, 2, {{"sell_without_stock", true}})}), 20000));
  ASSERT_EQ(bulk_over.status, 422) << bulk_over.body.dump();
  EXPECT_EQ(bulk_over.body["detail"][0]["loc"], (json{"body", "items", 0, "sell_without_stock"}));
}

TEST_F(Rules, ConfirmingCashNeedsAnOpenDrawerAndMovesNothingWithoutOne) {
  open_register(matriz_);
  const auto p = product(4000, false, 10);
  // The first sale uses sale_body's own payment. The second passes a zero total and an explicit
  // card payment of 4000, so one confirmation needs cash in the drawer and the other does not.
  const json cash_sale = created(sale_body(json::array({line(p, 2)}), 8000));
  const json card_sale =
      created(sale_body(json::array({line(p, 1)}), 0,
                        {{"payments", json::array({json{{"method", "card"}, {"amount", 4000}, {"note", nullptr}}})}}));
  close_register(matriz_);
  // The next folio is recorded while the drawer is closed, so the check below can show that the
  // refused confirmation consumed none.
  const auto folios = count("SELECT next_folio FROM dte_folio_ranges WHERE branch_id = " + std::to_string(matriz_) +
                            " AND dte_type = 39");

  const auto refused = confirm(cash_sale["id"].get<std::int64_t>());
  ASSERT_EQ(refused.status, 409) << refused.body.dump();
  EXPECT_EQ(refused.body["detail"]["error_code"], "cash_session_closed");
  EXPECT_NE(refused.body["detail"]["message"].get<std::string>().find("caja"), std::string::npos);
  // After the refusal the sale is still pending, the stock stays at 10, no stock movement exists
  // for it, and the folio counter has not moved.
  EXPECT_EQ(svc_.get("/api/sales/" + cash_sale["id"].dump(), cashier_).body["status"], "pending_payment");
  EXPECT_EQ(stock(p, matriz_), 10);
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_movements WHERE sale_id = " + cash_sale["id"].dump()), 0);
  EXPECT_EQ(count("SELECT next_folio FROM dte_folio_ranges WHERE branch_id = " + std::to_string(matriz_) +
                  " AND dte_type = 39"),
            folios);

  // No cash goes into the drawer: a card sale confirms with it closed.
  EXPECT_EQ(confirm(card_sale["id"].get<std::int64_t>()).status, 200);
  // Opened again, the cash lands in the new session.
  open_register(matriz_, 5000);
  // Confirming the same pending sale after reopening succeeds. Its cash is booked to whatever
  // session is open at confirmation, not to the one open when the sale was created.
  const auto paid = confirm(cash_sale["id"].get<std::int64_t>());
  ASSERT_EQ(paid.status, 200) << paid.body.dump();
  EXPECT_EQ(paid.body["cash_session_id"],
            *db_->scalar("SELECT id FROM cash_sessions WHERE status = 'open' AND branch_id = ?", matriz_));
  const auto drawer = svc_.get("/api/cash/current?branch_id=" + std::to_string(matriz_), cashier_);
  // Only the 8000 cash sale counts in the new session's cash total. The 4000 card sale confirmed
  // while the drawer was closed is not cash and is not part of this session.
  EXPECT_EQ(drawer.body["stats"]["cash_sales_total"], 8000);

  // A shop that does not require the drawer confirms cash without one.
  const json later = created(sale_body(json::array({line(p, 1)}), 4000));
  close_register(matriz_);
  set_settings(R"({"require_open_cash_session": false})");
  const auto without = confirm(later["id"].get<std::int64_t>());
  ASSERT_EQ(without.status, 200) << without.body.dump();
  // With no open session the confirmed sale carries a null cash_session_id instead of being
  // refused.
  EXPECT_TRUE(without.body["cash_session_id"].is_null());
}

// Both sales of 2 are created against a stock of 3, so creation does not hold stock. The first
// confirmation leaves 1, and the second drives it to −1 instead of being refused.
TEST_F(Rules, StockThatRanOutBeforeTheConfirmationIsSoldAndMarkedForARecount) {
  open_register(matriz_);
  const auto p = product(2000, false, 3);
  const json first = created(sale_body(json::array({line(p, 2)}), 4000));
  const json second = created(sale_body(json::array({line(p, 2)}), 4000));
  const auto a = confirm(first["id"].get<std::int64_t>());
  ASSERT_EQ(a.status, 200);
  // The first confirmation had enough stock, so its item is not flagged.
  EXPECT_FALSE(a.body["items"][0]["sell_without_stock"].get<bool>());
  const auto b = confirm(second["id"].get<std::int64_t>());
  ASSERT_EQ(b.status, 200) << b.body.dump();
  EXPECT_EQ(stock(p, matriz_), -1);
  // The second sale's item is flagged in the confirmation answer, when the sale is read back, on
  // its stock movement and on its sale item row. That gives a later recount four places to find
  // it.
  EXPECT_TRUE(b.body["items"][0]["sell_without_stock"].get<bool>());
  EXPECT_TRUE(
      svc_.get("/api/sales/" + second["id"].dump(), cashier_).body["items"][0]["sell_without_stock"].get<bool>());
  EXPECT_EQ(count("SELECT sold_without_stock FROM stock_movements WHERE sale_id = " + second["id"].dump()), 1);
  EXPECT_EQ(count("SELECT sold_without_stock FROM stock_movements WHERE sale_id = " + first["id"].dump()), 0);
  EXPECT_EQ(count("SELECT sell_without_stock FROM sale_items WHERE sale_id = " + second["id"].dump()), 1);
}

// Every number a sale carries is checked against its limits before anything is computed with it,
// and the answer names the field.
TEST_F(Rules, NumbersBeyondTheirLimitsAreRefusedByName) {
  // Open lines are allowed for the owner so the open-line amount cases reach their number checks
  // instead of being refused by policy.
  open_register(matriz_);
  set_settings(R"({"open_sale_policy": "owner"})");
  const auto p = product(1000);
  const auto bulk = product(1000, true);
  // A unit price of 5e15 makes one unit already exceed the line limit, and a million of them
  // (5e21) exceed int64's maximum of about 9.22e18.
  const auto dear = product(5'000'000'000'000'000);
  const json huge = 1e300;
  // 18446744073709551615 is 2^64 − 1, the largest unsigned 64-bit value, one step beyond what a
  // signed int64 quantity or amount can hold.
  const json past_int64 = json::parse("18446744073709551615");
  const auto pay = [](json amount) {
    return json::array({json{{"method", "cash"}, {"amount", amount}, {"note", nullptr}}});
  };
  struct Case {
    const char* name;
    json body;
    json loc;
    bool priced = true;  // also refused by the quote, which reads the same fields
  };
  // Each case pairs a body with the loc the 422 must name. The quantity cases that overflow
  // through the price are still expected to name quantity.
  const std::vector<Case> cases{
      {"unit quantity too large", sale_body(json::array({line(p, huge)}), 1000), json{"body", "items", 0, "quantity"}},
      {"unit quantity past int64", sale_body(json::array({line(p, past_int64)}), 1000),
       json{"body", "items", 0, "quantity"}},
      {"unit quantity past the line limit", sale_body(json::array({line(p, 1'000'001)}), 1000),
       json{"body", "items", 0, "quantity"}},
      {"bulk quantity too large", sale_body(json::array({line(bulk, 1e12)}), 1000),
       json{"body", "items", 0, "quantity"}},
      {"price times quantity past int64", sale_body(json::array({line(dear, 1'000'000)}), 1000),
       json{"body", "items", 0, "quantity"}},
      {"line amount past the limit", sale_body(json::array({line(dear, 1)}), 1000),
       json{"body", "items", 0, "quantity"}},
      {"line discount too large", sale_body(json::array({line(p, 1, {{"discount_value", huge}})}), 1000),
       json{"body", "items", 0, "discount_value"}},
      {"line discount in fractional pesos", sale_body(json::array({line(p, 1, {{"discount_value", 10.5}})}), 1000),
       json{"body", "items", 0, "discount_value"}},
      {"global discount too large", sale_body(json::array({line(p, 1)}), 1000, {{"discount_value", huge}}),
       json{"body", "discount_value"}},
      {"percent of a percent",
       sale_body(json::array({line(p, 1)}), 1000, {{"discount_value", huge}, {"discount_type", "percent"}}),
       json{"body", "discount_value"}},
      {"payment too large", sale_body(json::array({line(p, 1)}), 0, {{"payments", pay(huge)}}),
       json{"body", "payments", 0, "amount"}, false},
      {"payment past int64", sale_body(json::array({line(p, 1)}), 0, {{"payments", pay(past_int64)}}),
       json{"body", "payments", 0, "amount"}, false},
      {"payment in fractional pesos", sale_body(json::array({line(p, 1)}), 0, {{"payments", pay(999.5)}}),
       json{"body", "payments", 0, "amount"}, false},
      {"open line amount too large",
       sale_body(json::array({json{{"item_type", "open"}, {"description", "Ajuste"}, {"amount", huge}}}), 1000),
       json{"body", "items", 0, "amount"}},
      {"open line in fractional pesos",
       sale_body(json::array({json{{"item_type", "open"}, {"description", "Ajuste"}, {"amount", 1000.5}}}), 1000),
       json{"body", "items", 0, "amount"}},
      {"points too many", sale_body(json::array({line(p, 1)}), 1000, {{"points_redeem", huge}}),
       json{"body", "points_redeem"}},
      {"shipping too dear",
       sale_body(json::array({line(p, 1, {{"delivery_status", "pending"}})}), 1000,
                 {{"delivery_method", "shipping"}, {"shipping_address", "Calle 1"}, {"shipping_cost", huge}}),
       json{"body", "shipping_cost"}, false},
      {"shipping in fractional pesos",
       sale_body(json::array({line(p, 1, {{"delivery_status", "pending"}})}), 1000,
                 {{"delivery_method", "shipping"}, {"shipping_address", "Calle 1"}, {"shipping_cost", 4990.5}}),
       json{"body", "shipping_cost"}, false},
  };
  const auto sales = count("SELECT COUNT(*) FROM sales");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case goes to sale creation, and the priced ones also go to the quote endpoint, which
    // must refuse the same field.
    for (const bool quote : {false, true}) {
      if (quote && !c.priced) continue;
      const auto a = quote ? svc_.post("/api/sales/quote", c.body, owner_) : create(c.body, owner_);
      EXPECT_EQ(a.status, 422) << a.body.dump();
      // The loc search runs only on a 422 with an array detail, so a wrong status is reported once
      // by the check above rather than again as a missing field.
      if (a.status != 422 || !a.body["detail"].is_array()) continue;
      const auto named = std::find_if(a.body["detail"].begin(), a.body["detail"].end(),
                                      [&](const json& e) { return e["loc"] == c.loc; });
      EXPECT_NE(named, a.body["detail"].end()) << a.body.dump();
    }
  }
  // None of the refused requests, to either endpoint, left a sale behind.
  EXPECT_EQ(count("SELECT COUNT(*) FROM sales"), sales);
  // A whole number written with a point is still whole.
  EXPECT_EQ(create(sale_body(json::array({line(p, 1)}), 0, {{"payments", pay(1000.0)}})).status, 201);
}

TEST_F(Rules, TheVouchersAmountMustBeTheCardShare) {
  open_register(matriz_);
  const auto p = product(10000, false, 20);
  // Builds a payments array from method and amount pairs, each with a null note.
  const auto pay = [](std::initializer_list<std::pair<const char*, std::int64_t>> lines) {
    json list = json::array();
    for (const auto& [m, a] : lines) list.push_back(json{{"method", m}, {"amount", a}, {"note", nullptr}});
    return list;
  };
  // Builds a confirmation body with an approved card voucher. A null amount leaves the amount key
  // out, which is how the missing-amount case is sent.
  const auto voucher = [](json amount) {
    json v{{"provider", "transbank"},  {"status", "approved"},        {"auth_code", "123456"},
           {"operation_number", "77"}, {"card_last4", "4242"},        {"card_type", "debit"},
           {"card_brand", "Visa"},     {"response_message", nullptr}, {"terminal_timestamp", nullptr},
           {"voucher_raw", nullptr}};
    if (!amount.is_null()) v["amount"] = amount;
    return json{{"pos_voucher", v}};
  };
  const json split =
      created(sale_body(json::array({line(p, 1)}), 0, {{"payments", pay({{"card", 6000}, {"cash", 4000}})}}));
  const json cash = created(sale_body(json::array({line(p, 1)}), 10000));
  const auto id = split["id"].get<std::int64_t>();
  // The whole total, one peso short, a fractional amount, a missing amount and a string are each
  // refused.
  for (const json& wrong : {json(10000), json(5999), json(6000.5), json(nullptr), json("6000")}) {
    const auto a = confirm_with(id, voucher(wrong));
    EXPECT_EQ(a.status, 422) << wrong.dump() << a.body.dump();
  }
  // After the refused vouchers the sale is still pending and its stock untouched, so a bad voucher
  // confirms nothing.
  EXPECT_EQ(svc_.get("/api/sales/" + split["id"].dump(), cashier_).body["status"], "pending_payment");
  EXPECT_EQ(stock(p, matriz_), 20);
  const auto wrong = confirm_with(id, voucher(10000));
  ASSERT_TRUE(wrong.body["detail"].is_array());
  // The error message states the card share the voucher should have carried.
  EXPECT_NE(wrong.body["detail"][0]["msg"].get<std::string>().find("$6.000"), std::string::npos) << wrong.body.dump();
  // A cash sale has no card share for a voucher to pay.
  EXPECT_EQ(confirm_with(cash["id"].get<std::int64_t>(), voucher(10000)).status, 422);

  // The exact card share confirms the sale, and the voucher's card_type is copied onto the first
  // payment.
  const auto paid = confirm_with(id, voucher(6000));
  ASSERT_EQ(paid.status, 200) << paid.body.dump();
  EXPECT_EQ(paid.body["status"], "paid");
  EXPECT_EQ(paid.body["payments"][0]["card_type"], "debit");
}

TEST_F(Rules, TheSaleAnswerCarriesTheTotalOfItsDiscounts) {
  open_register(matriz_);
  // With a threshold of 100 points and a reward of 1000, redeeming the customer's 100 points takes
  // 1000 off.
  set_settings(R"({"points_enabled": true, "points_reward_threshold": 100, "points_reward_value": 1000})");
  // The customer starts with exactly the 100 points the sale redeems.
  db_->run("INSERT INTO customers (company_id, name, points_balance, created_at) VALUES (1, 'Ana Pérez', 100, '')");
  const auto customer = db_->last_insert_id();
  const auto a = product(10000);
  const auto b = product(5000);
  // Lines 10.000 − 1.000 and 2 × 5.000 − 10 % = 9.000; subtotal 18.000, 5 % off 900, a reward of 1.000.
  const json body = sale_body(
      json::array(
          {line(a, 1, {{"discount_value", 1000}}), line(b, 2, {{"discount_value", 10}, {"discount_type", "percent"}})}),
      18000 - 900 - 1000,
      {{"discount_value", 5}, {"discount_type", "percent"}, {"points_redeem", 100}, {"customer_id", customer}});
  const json sale = created(body);
  // 10000 − 1000 + 10000 − 1000 = 18000; 5 % of that is 900, and the reward is 1000, giving 16100.
  EXPECT_EQ(sale["total"], 16100);
  // discount_total sums every kind: line a's 1000, line b's 10 % of 10000 = 1000, the global 900
  // and the 1000 reward, 3900 in all.
  EXPECT_EQ(sale["discount_total"], 1000 + 1000 + 900 + 1000);
  const auto id = sale["id"].get<std::int64_t>();
  // The same total is kept through confirmation and when the sale is read back.
  EXPECT_EQ(confirm(id).body["discount_total"], 3900);
  EXPECT_EQ(svc_.get("/api/sales/" + std::to_string(id), cashier_).body["discount_total"], 3900);
  const json plain = created(sale_body(json::array({line(a, 1)}), 10000));
  EXPECT_EQ(plain["discount_total"], 0);
}

// Sixteen threads post one identical body, with one idempotency key, at the same time. All must
// get the same sale, and the database must hold a single copy of it.
TEST_F(Rules, TheSameSaleSentManyTimesAtOnceIsMadeOnce) {
  open_register(matriz_);
  const auto p = product(2500, false, 1000);
  const json body = sale_body(json::array({line(p, 2)}), 5000);
  constexpr int kThreads = 16;
  std::vector<int> statuses(kThreads, 0);
  std::vector<json> answers(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    // Each thread opens its own client and writes only its own slot in the vectors, so no locking
    // is needed before the join.
    threads.emplace_back([&, i] {
      const auto at = static_cast<std::size_t>(i);
      auto cli = svc_.client();
      auto res = cli.Post("/api/sales", bearer(cashier_), body.dump(), "application/json");
      // A request that got no response is recorded as −1 and fails the 201 check below.
      statuses[at] = res ? res->status : -1;
      // Parsing without exceptions keeps a malformed body from throwing inside the thread; it
      // yields a discarded value instead.
      answers[at] = res ? json::parse(res->body, nullptr, false) : json();
    });
  }
  for (auto& t : threads) t.join();
  std::set<std::int64_t> ids;
  for (int i = 0; i < kThreads; ++i) {
    const auto at = static_cast<std::size_t>(i);
    ASSERT_EQ(statuses[at], 201) << answers[at].dump();
    ids.insert(answers[at]["id"].get<std::int64_t>());
    // Each answer must equal the first byte for byte, so repeats are served the stored sale, not a
    // fresh copy.
    EXPECT_EQ(answers[at], answers[0]);
  }
  EXPECT_EQ(ids.size(), 1u);
  const std::string key = body["idempotency_key"];
  // Exactly one sale, one idempotency key, one payment and one item row exist. The product is new
  // to this test, so any extra item row could only come from a duplicate.
  EXPECT_EQ(db_->scalar("SELECT COUNT(*) FROM sales WHERE idempotency_key = ?", key), 1);
  EXPECT_EQ(db_->scalar("SELECT COUNT(*) FROM idempotency_keys WHERE key = ?", key), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM sale_payments WHERE sale_id = " + std::to_string(*ids.begin())), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM sale_items WHERE product_id = " + std::to_string(p)), 1);
}

}  // namespace
}  // namespace quelmora::service::testing
