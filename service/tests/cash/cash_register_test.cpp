// The cash register on the real service over HTTP: the expected amount the service computes from
// sales and movements, blind closes, the session's own tolerance, keys that make a retried
// opening, movement or close safe, one close at a time, branches and owners' rules, and the
// printed close ticket and voucher read back.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

#include "common/rut.hpp"
#include "support/receipt_printer.hpp"
#include "support/support.hpp"

namespace quelmora::service::testing {
namespace {

class CashRegister : public ::testing::Test {
 protected:
  RunningService svc_;
  std::string cashier_ = svc_.login("caja@tienda-demo.cl");  // her branch is Casa Matriz
  std::string owner_ = svc_.login("duena@tienda-demo.cl");
  std::unique_ptr<Db> db_ = svc_.open_db();
  std::int64_t matriz_ = *db_->scalar("SELECT id FROM branches WHERE name = 'Casa Matriz'");
  std::int64_t centro_ = *db_->scalar("SELECT id FROM branches WHERE name = 'Sucursal Centro'");
  std::int64_t cashier_id_ = *db_->scalar("SELECT id FROM users WHERE email = 'caja@tienda-demo.cl'");
  int keys_ = 0;

  std::string key() { return "cash-key-" + std::to_string(++keys_); }
  static std::string id(std::int64_t v) { return std::to_string(v); }

  RunningService::Answer open(std::int64_t branch, json amount, const std::string& token, json extra = {}) {
    json body{{"branch_id", branch}, {"opening_amount", std::move(amount)}, {"notes", nullptr},
              {"confirmed", false}, {"idempotency_key", key()}};
    if (extra.is_object()) {
      for (const auto& [k, v] : extra.items()) body[k] = v;
    }
    return svc_.post("/api/cash/sessions", body, token);
  }
  std::int64_t opened(std::int64_t branch, std::int64_t amount, const std::string& token = "") {
    const auto a = open(branch, amount, token.empty() ? cashier_ : token);
    EXPECT_EQ(a.status, 201) << a.body.dump();
    return a.body.value("id", std::int64_t{0});
  }
  json movement_body(const std::string& kind, json amount, json extra = json::object()) {
    json body{{"kind", kind},
              {"amount", std::move(amount)},
              {"reason", nullptr},
              {"destination", kind == "withdrawal" ? json("safe") : json(nullptr)},
              {"handed_to", nullptr},
              {"handed_to_user_id", nullptr},
              {"recorded_by_person", nullptr},
              {"recorded_by_person_id", nullptr},
              {"idempotency_key", key()}};
    for (const auto& [k, v] : extra.items()) body[k] = v;
    return body;
  }
  RunningService::Answer move(std::int64_t session, const json& body, const std::string& token = "") {
    return svc_.post("/api/cash/sessions/" + id(session) + "/movement", body, token.empty() ? cashier_ : token);
  }
  json close_body(json declared, json extra = json::object()) {
    json body{{"closing_declared", std::move(declared)},
              {"notes", nullptr},
              {"closed_by_person", nullptr},
              {"closed_by_person_id", nullptr},
              {"pos_terminal_total", nullptr},
              {"pos_terminal_declared_by_person", nullptr},
              {"pos_check", nullptr},
              {"review_flag", false},
              {"denominations", nullptr},
              {"idempotency_key", key()}};
    for (const auto& [k, v] : extra.items()) body[k] = v;
    return body;
  }
  RunningService::Answer close(std::int64_t session, const json& body, const std::string& token = "") {
    return svc_.post("/api/cash/sessions/" + id(session) + "/close", body, token.empty() ? cashier_ : token);
  }
  json detail(std::int64_t session, const std::string& token = "") {
    const auto a = svc_.get("/api/cash/sessions/" + id(session), token.empty() ? cashier_ : token);
    EXPECT_EQ(a.status, 200) << a.body.dump();
    return a.body;
  }
  RunningService::Answer set_company(const json& body, const std::string& token = "") {
    return svc_.patch("/api/companies/me", body, token.empty() ? owner_ : token);
  }

  // A sale in Casa Matriz paid as `payments` says ([method, amount] pairs), confirmed unless asked.
  std::int64_t sale(const std::vector<std::pair<std::string, std::int64_t>>& payments, bool confirm = true) {
    std::int64_t total = 0;
    json paid = json::array();
    for (const auto& [method, amount] : payments) {
      total += amount;
      paid.push_back(json{{"method", method}, {"amount", amount}, {"note", nullptr}});
    }
    db_->run(
        "INSERT INTO products (company_id, name, sku, price, sale_mode, created_at, updated_at) "
        "VALUES (1, ?, ?, ?, 'unit', '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z')",
        "Producto de caja " + key(), "CAJA-" + key(), total);
    const auto product = db_->last_insert_id();
    db_->run("INSERT INTO product_stock (product_id, branch_id, quantity) VALUES (?, ?, 100)", product, matriz_);
    const json body{{"items", json::array({json{{"item_type", "catalog"},
                                                 {"product_id", product},
                                                 {"quantity", 1},
                                                 {"stock_branch_id", nullptr},
                                                 {"delivery_status", "delivered"},
                                                 {"delivery_notes", nullptr},
                                                 {"discount_value", 0},
                                                 {"discount_type", "amount"},
                                                 {"sell_without_stock", false}}})},
                    {"payments", paid},
                    {"payment_method", payments.size() > 1 ? "mixed" : payments.front().first},
                    {"discount_value", 0},
                    {"discount_type", "amount"},
                    {"points_redeem", 0},
                    {"skip_dte", false},
                    {"skip_dte_reason", nullptr},
                    {"branch_id", matriz_},
                    {"seller_id", nullptr},
                    {"document_type", "boleta"},
                    {"customer_id", nullptr},
                    {"delivery_method", nullptr},
                    {"pickup_branch_id", nullptr},
                    {"awaiting_payment", true},
                    {"idempotency_key", key()}};
    const auto created = svc_.post("/api/sales", body, cashier_);
    EXPECT_EQ(created.status, 201) << created.body.dump();
    const auto sale_id = created.body.value("id", std::int64_t{0});
    if (confirm) {
      const auto paid_answer = svc_.post("/api/sales/" + id(sale_id) + "/confirm-payment", json::object(), cashier_);
      EXPECT_EQ(paid_answer.status, 200) << paid_answer.body.dump();
    }
    return sale_id;
  }
  std::int64_t count(const std::string& sql) { return db_->scalar(sql).value_or(-1); }
};

TEST_F(CashRegister, ExpectedAmountIsOpeningPlusCashSalesPlusDepositsMinusWithdrawals) {
  const auto session = opened(matriz_, 20000);
  sale({{"cash", 5000}});
  sale({{"card", 3000}});
  sale({{"cash", 1000}, {"card", 2000}});
  sale({{"transfer", 4000}});
  const auto pending = sale({{"card", 7000}}, false);
  ASSERT_EQ(move(session, movement_body("deposit", 10000, {{"reason", "Cambio chico"}})).status, 201);
  const auto out = move(session, movement_body("withdrawal", 7000, {{"destination", "bank"},
                                                                   {"handed_to_user_id", cashier_id_},
                                                                   {"handed_to", "otro nombre"}}));
  ASSERT_EQ(out.status, 201) << out.body.dump();
  // The stored name of the person named by id, never the typed one.
  EXPECT_EQ(out.body["handed_to"], "Matías Fuentes");
  EXPECT_EQ(out.body["custody_status"], "in_transit");
  EXPECT_EQ(out.body["folio"], 1);

  const json d = detail(session);
  const json& s = d["stats"];
  EXPECT_EQ(s["expected_amount"], 20000 + 5000 + 1000 + 10000 - 7000);
  EXPECT_EQ(s["cash_sales_total"], 6000);
  EXPECT_EQ(s["cash_sales_count"], 2);
  EXPECT_EQ(s["card_sales_total"], 5000);
  EXPECT_EQ(s["card_sales_count"], 2);
  EXPECT_EQ(s["transfer_sales_total"], 4000);
  EXPECT_EQ(s["transfer_sales_count"], 1);
  EXPECT_EQ(s["deposits_total"], 10000);
  EXPECT_EQ(s["withdrawals_total"], 7000);
  EXPECT_EQ(s["pos_unmatched_total"], 0);
  ASSERT_EQ(d["movements"].size(), 2u);
  EXPECT_EQ(d["movements"][0]["kind"], "deposit");
  EXPECT_EQ(d["movements"][0]["created_by_name"], "Matías Fuentes");
  EXPECT_EQ(d["movements"][1]["destination"], "bank");

  // The sale still waiting for its payment is listed for the close, and stays out of the count.
  const auto pendings = svc_.get("/api/cash/sessions/" + id(session) + "/pending-sales", cashier_);
  ASSERT_EQ(pendings.status, 200);
  ASSERT_EQ(pendings.body.size(), 1u);
  EXPECT_EQ(pendings.body[0]["id"], pending);
  EXPECT_EQ(pendings.body[0]["payment_method"], "card");
  EXPECT_EQ(pendings.body[0]["total"], 7000);
  const auto report = svc_.get("/api/cash/sessions/" + id(session) + "/terminal-report", cashier_);
  EXPECT_EQ(report.body, (json{{"available", false}, {"reason_code", "no_integration"}}));

  // Whatever expected amount a client claims, the service stores its own.
  const auto closed = close(session, close_body(30000, {{"closing_expected", 1}, {"closing_difference", 0}}));
  ASSERT_EQ(closed.status, 200) << closed.body.dump();
  EXPECT_EQ(closed.body["status"], "closed");
  EXPECT_EQ(closed.body["closing_expected"], 29000);
  EXPECT_EQ(closed.body["closing_declared"], 30000);
  EXPECT_EQ(closed.body["closing_difference"], 1000);
  EXPECT_EQ(closed.body["closing_kept"], 30000);
  EXPECT_EQ(closed.body["closing_card_sales"], 5000);
  EXPECT_EQ(closed.body["review_flag"], false);
  EXPECT_EQ(closed.body["closed_by_name"], "Matías Fuentes");
  const auto link = svc_.post("/api/cash/sessions/" + id(session) + "/link-terminal-charges", json::object(), cashier_);
  EXPECT_EQ(link.body, (json{{"linked", 0}}));
  // No movement lands in a closed drawer.
  const auto late = move(session, movement_body("deposit", 100));
  EXPECT_EQ(late.status, 409);
  EXPECT_EQ(late.body["detail"]["error_code"], "cash_session_closed");
}

TEST_F(CashRegister, BlindCloseWithholdsTheExpectedAmountFromTheCashierUntilTheCloseIsStored) {
  ASSERT_EQ(set_company({{"cash_blind_close", true}}).status, 200);
  const auto session = opened(matriz_, 15000);
  sale({{"cash", 2500}});
  const auto current = svc_.get("/api/cash/current?branch_id=" + id(matriz_), cashier_);
  const auto listed = svc_.get("/api/cash/sessions?branch_id=" + id(matriz_) + "&limit=365", cashier_);
  for (const json& seen : {detail(session), current.body, listed.body.at(0)}) {
    EXPECT_EQ(seen["blind_close"], true);
    EXPECT_EQ(seen["expected_hidden"], true);
    EXPECT_TRUE(seen["stats"]["expected_amount"].is_null()) << seen.dump();
    EXPECT_TRUE(seen["closing_expected"].is_null());
  }
  // Owners see what the drawer should hold.
  EXPECT_EQ(detail(session, owner_)["stats"]["expected_amount"], 17500);
  EXPECT_EQ(detail(session, owner_)["expected_hidden"], false);

  const auto closed = close(session, close_body(17000));
  ASSERT_EQ(closed.status, 200) << closed.body.dump();
  EXPECT_EQ(closed.body["closing_expected"], 17500);
  EXPECT_EQ(closed.body["closing_difference"], -500);
  const json after = detail(session);
  EXPECT_EQ(after["stats"]["expected_amount"], 17500);
  EXPECT_EQ(after["expected_hidden"], false);
}

TEST_F(CashRegister, ToleranceAndBlindCloseAreTheSessionsNotTodaysSettings) {
  const auto before = opened(matriz_, 10000);
  ASSERT_EQ(set_company({{"cash_tolerance_amount", 8000}, {"cash_blind_close", true}}).status, 200);
  const json open_one = detail(before);
  EXPECT_EQ(open_one["tolerance_amount"], 1000);
  EXPECT_EQ(open_one["blind_close"], false);
  EXPECT_EQ(open_one["stats"]["expected_amount"], 10000);
  // Its close is judged by the tolerance it opened with: 5.000 short is beyond 1.000.
  const auto unexplained = close(before, close_body(5000));
  EXPECT_EQ(unexplained.status, 422) << unexplained.body.dump();
  EXPECT_EQ(unexplained.body["detail"][0]["loc"], (json{"body", "notes"}));
  const auto explained = close(before, close_body(5000, {{"notes", "Pagué un flete"}}));
  ASSERT_EQ(explained.status, 200) << explained.body.dump();
  EXPECT_EQ(explained.body["review_flag"], true);
  EXPECT_EQ(explained.body["review_source"], "difference");

  // The next session takes today's settings: the same shortage is within 8.000.
  const auto after = opened(matriz_, 5000);
  EXPECT_EQ(detail(after, owner_)["tolerance_amount"], 8000);
  EXPECT_EQ(detail(after, owner_)["blind_close"], true);
  const auto within = close(after, close_body(0));
  ASSERT_EQ(within.status, 200) << within.body.dump();
  EXPECT_EQ(within.body["review_flag"], false);
}

TEST_F(CashRegister, ReviewFlagIsForcedAboveToleranceWhateverTheClientSends) {
  struct Case {
    std::int64_t declared;  // against an expected 50.000 and a tolerance of 1.000
    bool asked;
    bool flagged;
    const char* source;  // null when none
  };
  const std::vector<Case> cases{
      {50000, false, false, nullptr}, {49500, false, false, nullptr}, {51000, false, false, nullptr},
      {48999, false, true, "difference"}, {51001, false, true, "difference"}, {50000, true, true, "manual"},
      {47000, true, true, "difference"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.declared);
    const auto session = opened(matriz_, 50000);
    const auto a = close(session, close_body(c.declared, {{"review_flag", c.asked}, {"notes", "Conté dos veces"}}));
    ASSERT_EQ(a.status, 200) << a.body.dump();
    EXPECT_EQ(a.body["review_flag"], c.flagged);
    EXPECT_EQ(a.body["review_source"], c.source ? json(c.source) : json(nullptr));
  }
}

TEST_F(CashRegister, ARepeatedKeyReplaysItsAnswerAndAnotherBodyConflicts) {
  json open_body{{"branch_id", matriz_}, {"opening_amount", 30000}, {"notes", nullptr}, {"idempotency_key", "open-1"}};
  const auto first_open = svc_.post("/api/cash/sessions", open_body, cashier_);
  ASSERT_EQ(first_open.status, 201) << first_open.body.dump();
  const auto again_open = svc_.post("/api/cash/sessions", open_body, cashier_);
  EXPECT_EQ(again_open.status, 201);
  EXPECT_EQ(again_open.body["id"], first_open.body["id"]);
  open_body["opening_amount"] = 31000;
  EXPECT_EQ(svc_.post("/api/cash/sessions", open_body, cashier_).status, 409);
  const auto session = first_open.body["id"].get<std::int64_t>();

  const json body = movement_body("withdrawal", 4000);
  const auto first = move(session, body);
  ASSERT_EQ(first.status, 201) << first.body.dump();
  const auto again = move(session, body);
  EXPECT_EQ(again.status, 201);
  EXPECT_EQ(again.body, first.body);
  json changed = body;
  changed["amount"] = 4001;
  const auto conflict = move(session, changed);
  EXPECT_EQ(conflict.status, 409);
  EXPECT_EQ(conflict.body["detail"]["error_code"], "idempotency_key_reused");
  EXPECT_EQ(count("SELECT COUNT(*) FROM cash_movements"), 1);
  json keyless = body;
  keyless.erase("idempotency_key");
  EXPECT_EQ(move(session, keyless).status, 422);

  const json close_once = close_body(26000);
  const auto closed = close(session, close_once);
  ASSERT_EQ(closed.status, 200) << closed.body.dump();
  const auto replay = close(session, close_once);
  EXPECT_EQ(replay.status, 200);
  EXPECT_EQ(replay.body, closed.body);
  // Another close of a closed drawer is refused, and the first close stands.
  const auto second = close(session, close_body(99999));
  EXPECT_EQ(second.status, 409);
  EXPECT_EQ(second.body["detail"]["error_code"], "cash_session_already_closed");
  EXPECT_EQ(detail(session)["closing_declared"], 26000);
}

TEST_F(CashRegister, OneOpenSessionPerBranch) {
  opened(matriz_, 0);
  const auto second = open(matriz_, 1000, owner_);
  EXPECT_EQ(second.status, 409);
  EXPECT_EQ(second.body["detail"]["error_code"], "cash_session_already_open");
  EXPECT_EQ(count("SELECT COUNT(*) FROM cash_sessions WHERE status = 'open'"), 1);
}

TEST_F(CashRegister, ConcurrentClosesOfOneSessionStoreOneClose) {
  const auto session = opened(matriz_, 10000);
  constexpr int kClosers = 8;
  std::vector<json> bodies;
  for (int i = 0; i < kClosers; ++i) bodies.push_back(close_body(10000 + i));
  std::vector<int> statuses(kClosers, 0);
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < kClosers; ++i) {
    threads.emplace_back([&, i] {
      auto client = svc_.client();
      const std::string text = bodies[static_cast<std::size_t>(i)].dump();
      while (!go.load()) std::this_thread::yield();
      const auto res = client.Post("/api/cash/sessions/" + id(session) + "/close", bearer(cashier_), text,
                                   "application/json");
      statuses[static_cast<std::size_t>(i)] = res ? res->status : -1;
    });
  }
  go = true;
  for (auto& t : threads) t.join();
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 200), 1);
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 409), kClosers - 1);
  const json stored = detail(session);
  EXPECT_EQ(stored["status"], "closed");
  const auto winner = std::find(statuses.begin(), statuses.end(), 200) - statuses.begin();
  EXPECT_EQ(stored["closing_declared"], 10000 + winner);
  EXPECT_EQ(count("SELECT COUNT(*) FROM idempotency_keys WHERE key LIKE 'cash-key-%' AND status_code = 200"), 1);
}

TEST_F(CashRegister, ACashierOfAnotherBranchIsRefusedEverywhereAndNothingIsRecorded) {
  const auto centre = opened(centro_, 10000, owner_);
  const auto out = move(centre, movement_body("withdrawal", 500), owner_);
  ASSERT_EQ(out.status, 201);
  const std::string s = "/api/cash/sessions/" + id(centre);
  const std::string b = "?branch_id=" + id(centro_);
  struct Call {
    const char* name;
    std::function<RunningService::Answer()> run;
  };
  const std::vector<Call> calls{
      {"detail", [&] { return svc_.get(s, cashier_); }},
      {"current", [&] { return svc_.get("/api/cash/current" + b, cashier_); }},
      {"list", [&] { return svc_.get("/api/cash/sessions" + b, cashier_); }},
      {"suggestion", [&] { return svc_.get("/api/cash/opening-suggestion" + b, cashier_); }},
      {"open", [&] { return open(centro_, 100, cashier_); }},
      {"movement", [&] { return move(centre, movement_body("deposit", 100)); }},
      {"pending", [&] { return svc_.get(s + "/pending-sales", cashier_); }},
      {"terminal", [&] { return svc_.get(s + "/terminal-report", cashier_); }},
      {"link", [&] { return svc_.post(s + "/link-terminal-charges", json::object(), cashier_); }},
      {"close", [&] { return close(centre, close_body(9500)); }},
      {"close ticket", [&] { return svc_.get(s + "/close-ticket.bin", cashier_); }},
      {"voucher", [&] { return svc_.get(s + "/movements/" + out.body["id"].dump() + "/voucher.bin", cashier_); }},
  };
  for (const Call& c : calls) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.run().status, 403);
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM cash_movements"), 1);
  EXPECT_EQ(detail(centre, owner_)["status"], "open");
  EXPECT_EQ(count("SELECT COUNT(*) FROM idempotency_keys WHERE key LIKE 'cash-key-%'"), 2);
}

TEST_F(CashRegister, AnotherShopsSessionIsNotFound) {
  const auto mine = opened(matriz_, 1000);
  const auto other = svc_.post("/api/auth/register", json{{"company_name", "Otra Tienda"},
                                                          {"company_rut", format_rut(12345678)},
                                                          {"full_name", "Olga Tapia"},
                                                          {"email", "otra@tienda.cl"},
                                                          {"password", "Otra2026!"},
                                                          {"accepted_terms", true}});
  ASSERT_EQ(other.status, 201) << other.body.dump();
  const std::string token = other.body["access_token"].get<std::string>();
  EXPECT_EQ(svc_.get("/api/cash/sessions/" + id(mine), token).status, 404);
  EXPECT_EQ(move(mine, movement_body("deposit", 100), token).status, 404);
  EXPECT_EQ(close(mine, close_body(1000), token).status, 404);
  EXPECT_EQ(svc_.post("/api/cash/sessions/" + id(mine) + "/review-ack", json{{"note", nullptr}}, token).status, 404);
  // A person of another shop cannot be named on a movement.
  const auto other_user = *db_->scalar("SELECT id FROM users WHERE email = 'otra@tienda.cl'");
  const auto named = move(mine, movement_body("withdrawal", 100, {{"handed_to_user_id", other_user}}));
  EXPECT_EQ(named.status, 422);
}

TEST_F(CashRegister, OwnersOnlyReviewClosesAndChangeCashSettings) {
  const auto session = opened(matriz_, 10000);
  ASSERT_EQ(close(session, close_body(10000, {{"review_flag", true}, {"notes", "Revisar billete raro"}})).status, 200);
  struct Call {
    const char* name;
    std::function<RunningService::Answer(const std::string&)> run;
    int owner;
  };
  const std::vector<Call> calls{
      {"reviews", [&](const std::string& t) { return svc_.get("/api/cash/reviews?days=30", t); }, 200},
      {"company", [&](const std::string& t) { return set_company({{"cash_tolerance_amount", 2500}}, t); }, 200},
      {"branch float",
       [&](const std::string& t) {
         return svc_.patch("/api/branches/" + id(matriz_), json{{"cash_float_amount", 50000}}, t);
       },
       200},
      {"ack",
       [&](const std::string& t) {
         return svc_.post("/api/cash/sessions/" + id(session) + "/review-ack", json{{"note", nullptr}}, t);
       },
       200},
  };
  for (const Call& c : calls) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.run(cashier_).status, 403);
  }
  // Refused calls changed nothing: the review is still there and the settings are the defaults.
  const auto reviews = svc_.get("/api/cash/reviews?days=30", owner_);
  ASSERT_EQ(reviews.body.size(), 1u);
  EXPECT_EQ(reviews.body[0]["session_id"], session);
  EXPECT_EQ(reviews.body[0]["branch_name"], "Casa Matriz");
  EXPECT_EQ(reviews.body[0]["notes"], "Revisar billete raro");
  EXPECT_EQ(reviews.body[0]["review_source"], "manual");
  EXPECT_EQ(svc_.get("/api/companies/me", owner_).body["cash_tolerance_amount"], 1000);
  for (const Call& c : calls) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.run(owner_).status, c.owner);
  }
  EXPECT_EQ(svc_.get("/api/cash/reviews?days=30", owner_).body, json::array());
  EXPECT_EQ(svc_.get("/api/companies/me", owner_).body["cash_tolerance_amount"], 2500);
  const auto counters = svc_.get("/api/branches?purpose=pos", cashier_);
  EXPECT_EQ(counters.body[0]["cash_float_amount"], 50000);
  EXPECT_EQ(counters.body[1]["cash_float_amount"], 0);
}

TEST_F(CashRegister, AmountsAreWholePesosOrA422InSpanish) {
  const auto session = opened(matriz_, 1000);
  struct Case {
    const char* name;
    std::function<RunningService::Answer(const json&)> send;
    std::vector<json> refused;
    json accepted;
    const char* field;
    const char* message;
  };
  const json bad = json::array({-1, 1.5, "1000", true, json::object(), 1'000'000'000'001LL});
  std::vector<json> refused(bad.begin(), bad.end());
  std::vector<json> refused_or_zero = refused;
  refused_or_zero.push_back(0);
  std::vector<json> refused_or_null = refused;
  refused_or_null.push_back(nullptr);
  const std::vector<Case> cases{
      {"opening", [&](const json& v) { return open(centro_, v, owner_); }, refused_or_null, 0, "opening_amount",
       "El efectivo inicial debe ser un monto en pesos, sin decimales, de 0 o más."},
      {"movement", [&](const json& v) { return move(session, movement_body("deposit", v)); }, refused_or_zero, 1,
       "amount", "El monto debe ser un número entero de pesos mayor que 0."},
      {"branch float",
       [&](const json& v) { return svc_.patch("/api/branches/" + id(centro_), json{{"cash_float_amount", v}}, owner_); },
       refused_or_null, 0, "cash_float_amount", "El fondo fijo tiene que ser un monto de 0 o más."},
      {"tolerance", [&](const json& v) { return set_company({{"cash_tolerance_amount", v}}); }, refused_or_null, 0,
       "cash_tolerance_amount", "La diferencia tolerada tiene que ser un monto de 0 o más, en pesos sin decimales."},
      {"safe alert", [&](const json& v) { return set_company({{"cash_safe_alert_amount", v}}); }, refused_or_null, 0,
       "cash_safe_alert_amount", "El monto de aviso de la caja fuerte tiene que ser de 0 o más, en pesos sin decimales."},
      {"safe days", [&](const json& v) { return set_company({{"cash_safe_alert_days", v}}); },
       {0, 366, 1.5, "7", nullptr}, 365, "cash_safe_alert_days",
       "Los días sin llevar nada al banco deben estar entre 1 y 365."},
      // Last: the accepted close ends the session.
      {"close", [&](const json& v) { return close(session, close_body(v, {{"notes", "Conteo de prueba"}})); },
       refused, 0, "closing_declared",
       "El efectivo contado debe ser un monto en pesos, sin decimales, de 0 o más."},
  };
  for (const Case& c : cases) {
    for (const json& v : c.refused) {
      SCOPED_TRACE(std::string(c.name) + " " + v.dump());
      const auto a = c.send(v);
      ASSERT_EQ(a.status, 422) << a.body.dump();
      EXPECT_EQ(a.body["detail"][0]["loc"], (json{"body", c.field}));
      if (!v.is_null() || std::string(c.field) != "opening_amount") {
        EXPECT_EQ(a.body["detail"][0]["msg"], c.message);
      }
    }
    SCOPED_TRACE(c.name);
    const auto ok = c.send(c.accepted);
    EXPECT_EQ(ok.status / 100, 2) << ok.body.dump();
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM cash_movements"), 1);
  EXPECT_EQ(svc_.get("/api/companies/me", owner_).body["cash_safe_alert_days"], 365);
  EXPECT_EQ(set_company({{"cash_blind_close", "sí"}}).status, 422);
  EXPECT_EQ(set_company({{"cash_blind_close", true}, {"cash_difference_alert_threshold", 2500}}).status, 200);
  const json company = svc_.get("/api/companies/me", owner_).body;
  EXPECT_EQ(company["cash_blind_close"], true);
  EXPECT_EQ(company["cash_difference_alert_threshold"], 2500);
}

TEST_F(CashRegister, MovementRulesTable) {
  const auto session = opened(matriz_, 50000);
  struct Case {
    const char* name;
    json extra;
    int status;
    const char* field;  // of the first problem, when refused
  };
  const std::vector<Case> cases{
      {"no destination", {{"kind", "withdrawal"}, {"destination", nullptr}}, 422, "destination"},
      {"back to the drawer", {{"kind", "withdrawal"}, {"destination", "drawer"}}, 422, "destination"},
      {"unknown kind", {{"kind", "loan"}, {"destination", nullptr}}, 422, "kind"},
      {"expense without purpose", {{"kind", "withdrawal"}, {"destination", "expense"}}, 422, "reason"},
      {"other without purpose", {{"kind", "withdrawal"}, {"destination", "other"}, {"reason", "  "}}, 422, "reason"},
      {"expense", {{"kind", "withdrawal"}, {"destination", "expense"}, {"reason", "Flete"}}, 201, nullptr},
      {"owner", {{"kind", "withdrawal"}, {"destination", "owner"}, {"handed_to", " Ana "}}, 201, nullptr},
      {"deposit", {{"kind", "deposit"}, {"destination", nullptr}}, 201, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto a = move(session, movement_body("withdrawal", 1000, c.extra));
    ASSERT_EQ(a.status, c.status) << a.body.dump();
    if (c.field) EXPECT_EQ(a.body["detail"][0]["loc"], (json{"body", c.field}));
  }
  const json moves = detail(session)["movements"];
  ASSERT_EQ(moves.size(), 3u);
  EXPECT_EQ(moves[0]["custody_status"], "delivered");
  EXPECT_TRUE(moves[0]["folio"].is_null());
  EXPECT_EQ(moves[1]["handed_to"], "Ana");
  EXPECT_TRUE(moves[2]["destination"].is_null());
}

TEST_F(CashRegister, OpeningProposesWhatTheLastCloseLeftUntilItIsStale) {
  const auto none = svc_.get("/api/cash/opening-suggestion?branch_id=" + id(matriz_), cashier_);
  ASSERT_EQ(none.status, 200);
  EXPECT_TRUE(none.body["expected_amount"].is_null());
  const auto first = opened(matriz_, 12000);
  EXPECT_TRUE(detail(first)["opening_expected"].is_null());
  ASSERT_EQ(close(first, close_body(12500, {{"closed_by_person", "Rosa Pérez"}})).status, 200);

  const auto fresh = svc_.get("/api/cash/opening-suggestion?branch_id=" + id(matriz_), cashier_);
  EXPECT_EQ(fresh.body["expected_amount"], 12500);
  EXPECT_EQ(fresh.body["previous_is_stale"], false);
  EXPECT_EQ(fresh.body["previous_closed_by_name"], "Rosa Pérez");
  EXPECT_TRUE(fresh.body["previous_closed_at"].is_string());

  // Four days untouched: counted again rather than confirmed.
  db_->run("UPDATE cash_sessions SET closed_at = '2020-01-01T12:00:00Z' WHERE id = ?", first);
  EXPECT_EQ(svc_.get("/api/cash/opening-suggestion?branch_id=" + id(matriz_), cashier_).body["previous_is_stale"],
            true);
  db_->run("UPDATE cash_sessions SET closed_at = ? WHERE id = ?", fresh.body["previous_closed_at"].get<std::string>(),
           first);
  // Cash taken with the drawer closed makes it stale too.
  db_->run(R"(UPDATE companies SET settings = json_patch(settings, '{"require_open_cash_session": false}'))");
  sale({{"cash", 3000}});
  EXPECT_EQ(svc_.get("/api/cash/opening-suggestion?branch_id=" + id(matriz_), cashier_).body["previous_is_stale"],
            true);

  const auto second = open(matriz_, 12000, cashier_, {{"confirmed", false}, {"notes", "Faltaban 500"}});
  ASSERT_EQ(second.status, 201) << second.body.dump();
  EXPECT_EQ(second.body["opening_expected"], 12500);
  EXPECT_EQ(second.body["opening_variance"], -500);
  EXPECT_EQ(second.body["opening_confirmed"], false);
  EXPECT_EQ(second.body["notes"], "Faltaban 500");
}

TEST_F(CashRegister, ASharedAccountNamesWhoClosesAndDenominationsAddUp) {
  db_->run("UPDATE users SET is_local_account = 1 WHERE id = ?", cashier_id_);
  const auto session = opened(matriz_, 43050);
  const auto nobody = close(session, close_body(43050));
  EXPECT_EQ(nobody.status, 422);
  EXPECT_EQ(nobody.body["detail"][0]["loc"], (json{"body", "closed_by_person"}));
  const json wrong_sum{{"20000", 2}, {"1000", 3}, {"10", 4}};
  EXPECT_EQ(close(session, close_body(43050, {{"closed_by_person", "Verezu"}, {"denominations", wrong_sum}})).status,
            422);
  EXPECT_EQ(close(session, close_body(43050, {{"closed_by_person", "Verezu"}, {"denominations", {{"300", 1}}}})).status,
            422);
  const json counted{{"20000", 2}, {"1000", 3}, {"10", 5}, {"500", 0}};
  const auto closed = close(session, close_body(43050, {{"closed_by_person", "Verezu"}, {"denominations", counted}}));
  ASSERT_EQ(closed.status, 200) << closed.body.dump();
  EXPECT_EQ(closed.body["closed_by_name"], "Verezu");
  EXPECT_EQ(closed.body["closing_denominations"], (json{{"20000", 2}, {"1000", 3}, {"10", 5}}));
}

TEST_F(CashRegister, CloseTicketAndVoucherAreStableBytesWithTheKeyTexts) {
  const auto session = opened(matriz_, 20000);
  sale({{"cash", 4990}});
  sale({{"card", 3000}});
  const auto out = move(session, movement_body("withdrawal", 15000, {{"destination", "safe"},
                                                                    {"handed_to_user_id", cashier_id_},
                                                                    {"reason", "Exceso de efectivo"}}));
  ASSERT_EQ(out.status, 201);
  const std::string s = "/api/cash/sessions/" + id(session);
  // The close ticket exists once the drawer is closed.
  EXPECT_EQ(svc_.get(s + "/close-ticket.bin", cashier_).status, 409);
  const auto voucher_path = s + "/movements/" + out.body["id"].dump() + "/voucher.bin";
  const auto voucher = svc_.client().Get(voucher_path, bearer(cashier_));
  ASSERT_TRUE(voucher);
  ASSERT_EQ(voucher->status, 200);
  EXPECT_EQ(voucher->get_header_value("Content-Type"), "application/octet-stream");
  const Printed v = run_printer(voucher->body);
  EXPECT_TRUE(v.initialised_first);
  EXPECT_EQ(v.code_pages, std::vector<int>{2});
  EXPECT_EQ(v.cuts, 1);
  EXPECT_TRUE(has_line(v, "VOUCHER DE RETIRO"));
  EXPECT_TRUE(has_line(v, "Destino: Caja fuerte"));
  EXPECT_TRUE(has_line(v, "Sobre N°1"));
  EXPECT_TRUE(has_line(v, "Motivo: Exceso de efectivo"));
  EXPECT_TRUE(has_line(v, "Guardado por: Matías Fuentes"));
  EXPECT_TRUE(printed_contains(v, "$15.000"));
  EXPECT_EQ(svc_.client().Get(voucher_path, bearer(cashier_))->body, voucher->body);
  EXPECT_EQ(svc_.get(s + "/movements/999999/voucher.bin", cashier_).status, 404);

  ASSERT_EQ(close(session, close_body(9000, {{"notes", "Faltó un billete"}})).status, 200);
  const auto ticket = svc_.client().Get(s + "/close-ticket.bin", bearer(cashier_));
  ASSERT_TRUE(ticket);
  ASSERT_EQ(ticket->status, 200);
  const Printed t = run_printer(ticket->body);
  EXPECT_EQ(t.code_pages, std::vector<int>{2});
  EXPECT_EQ(t.cuts, 1);
  EXPECT_EQ(t.unknown_commands, 0u);
  EXPECT_TRUE(has_line(t, "CIERRE DE CAJA"));
  EXPECT_TRUE(has_line(t, "Turno N° " + id(session)));
  EXPECT_TRUE(has_line(t, "Sucursal: Casa Matriz"));
  EXPECT_TRUE(printed_contains(t, "Esperado"));
  // 20.000 + 4.990 − 15.000 expected; 9.000 counted.
  for (const char* text : {"$20.000", "$4.990", "$15.000", "$9.990", "$9.000", "-$990", "$3.000"}) {
    EXPECT_TRUE(printed_contains(t, text)) << text;
  }
  EXPECT_TRUE(has_line(t, "Faltaron $990, dentro de lo tolerado."));
  EXPECT_TRUE(has_line(t, "Motivo: Faltó un billete"));
  EXPECT_TRUE(printed_contains(t, "a la caja fuerte · Exceso de efectivo"));
  // Every line fits the paper the shop chose.
  const int width = svc_.get("/api/companies/me", owner_).body["ticket_paper_width"].get<int>();
  for (const auto& line : t.lines) EXPECT_LE(static_cast<int>(line.size()), width) << line;
  EXPECT_EQ(svc_.client().Get(s + "/close-ticket.bin", bearer(owner_))->body, ticket->body);
}

}  // namespace
}  // namespace quelmora::service::testing
