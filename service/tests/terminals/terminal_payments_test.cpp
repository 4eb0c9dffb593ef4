// Charges sent to a branch's cloud terminal: one charge per attempt key, each steered outcome as
// the queries see it on the service's clock, cancelling, who may charge where, and a sale left
// in review that the approval registers by itself, once.

#include <gtest/gtest.h>

#include "terminals/terminals_fixture.hpp"

namespace quelmora::service::testing {
namespace {

// The URL segment of each provider, in the order the loops below visit them.
const std::string kProviders[] = {"mercado-pago-point", "transbank-c2c", "tuu"};

// Maps a URL segment to the provider id stored in rows and used in steering. For example,
// "transbank-c2c" gives "transbank_c2c", and any other text falls back to "tuu".
std::string provider_id(const std::string& path) {
  return path == "mercado-pago-point" ? "mercado_pago_point" : path == "transbank-c2c" ? "transbank_c2c" : "tuu";
}

// For each provider, a retried attempt key returns the original charge. The same key with a
// different amount is refused. Keys are scoped per provider, and a charge sent without a key is
// always new.
TEST_F(Terminals, TheSameAttemptKeyNeverChargesTwice) {
  connect_all_in_matriz();
  for (const std::string& p : kProviders) {
    const auto first = start(p, 4990, "attempt-" + p);
    ASSERT_EQ(first.status, 200) << first.body.dump();
    EXPECT_EQ(first.body["status"], "pending");
    EXPECT_EQ(first.body["amount_clp"], 4990);
    // `id_field` names the field that carries the charge's id for this provider.
    const std::string id = first.body[id_field(p)];
    // A time-out and a retry of the same attempt: the same charge, whatever became of it.
    advance(5000);
    const auto again = start(p, 4990, "attempt-" + p, cashier_);
    ASSERT_EQ(again.status, 200) << again.body.dump();
    EXPECT_EQ(again.body[id_field(p)], id);
    EXPECT_EQ(again.body["status"], "approved");
    // The same key for another amount is another charge's key.
    const auto other = start(p, 5990, "attempt-" + p);
    EXPECT_EQ(other.status, 409) << other.body.dump();
    EXPECT_NE(other.body.dump().find("$4.990"), std::string::npos) << other.body.dump();
    // One row per provider after three calls: the retry and the refused amount added none.
    EXPECT_EQ(count("SELECT COUNT(*) FROM terminal_payments WHERE provider = '" + provider_id(p) + "'"), 1);
  }
  // Keys are per provider: the same text on another provider is its own charge.
  EXPECT_EQ(count("SELECT COUNT(DISTINCT client_key) FROM terminal_payments"), 3);
  // The test charge of the settings screen sends no key: each one is a charge of its own.
  for (int i = 0; i < 2; ++i) {
    // No client_key and no branch: each call is a charge of its own, and it lands in Casa Matriz.
    const auto test = svc_.post("/api/tuu/payments", json{{"amount_clp", 100}, {"ticket_number", "TEST-123456"}},
                                owner_);
    EXPECT_EQ(test.status, 200) << test.body.dump();
    EXPECT_EQ(test.body["branch_id"], matriz_);
  }
  // One keyed charge plus the two keyless ones gives 3 tuu rows.
  EXPECT_EQ(count("SELECT COUNT(*) FROM terminal_payments WHERE provider = 'tuu'"), 3);
}

TEST_F(Terminals, AChargeNeedsAConnectedAccountATerminalAndAnAmount) {
  // Before any account is connected, a charge is refused with a detail pointing to where the
  // account is connected.
  EXPECT_EQ(start("tuu", 1000, "k1").body["detail"],
            "Conecta la cuenta TUU del comercio con su API Key en Configuración → Dispositivos de cobro.");
  connect_all_in_matriz();
  // Centro has no terminal assigned, so both Mercado Pago and Transbank refuse with 409.
  const auto unassigned = start("mercado-pago-point", 1000, "k2", "", centro_);
  EXPECT_EQ(unassigned.status, 409);
  EXPECT_EQ(unassigned.body["detail"], "Asigna una maquinita Mercado Pago a la sucursal y activala en modo integrado.");
  EXPECT_EQ(start("transbank-c2c", 1000, "k3", "", centro_).status, 409);
  struct Case {
    const char* provider;
    json amount;
  };
  // Below tuu's minimum of 100, zero, negative, fractional, a numeric string and null are each
  // 422. Every case has its own client_key built from the amount's JSON text; for example 10.5
  // gives "amount-10.5".
  for (const auto& c : {Case{"tuu", 99}, Case{"tuu", 0}, Case{"mercado-pago-point", 0}, Case{"transbank-c2c", -5},
                        Case{"transbank-c2c", 10.5}, Case{"tuu", "1000"}, Case{"tuu", nullptr}}) {
    const auto a = svc_.post(std::string("/api/") + c.provider + "/payments",
                             json{{"amount_clp", c.amount}, {"ticket_number", "1"}, {"branch_id", matriz_},
                                  {"client_key", "amount-" + c.amount.dump()}},
                             owner_);
    EXPECT_EQ(a.status, 422) << c.provider << " " << c.amount.dump();
  }
  // The 99 refusal names tuu's minimum amount.
  EXPECT_NE(start("tuu", 99, "k4").body.dump().find("TUU cobra desde $100"), std::string::npos);
  // Mercado Pago has no such minimum here: 1 is accepted.
  EXPECT_EQ(start("mercado-pago-point", 1, "k5").status, 200);
  // Only that 1-peso charge was stored; none of the refused calls left a row.
  EXPECT_EQ(count("SELECT COUNT(*) FROM terminal_payments"), 1);
}

// Owners charge in any branch, while a cashier may only charge and query in Casa Matriz. Every
// call from another company's owner, or on an id that belongs elsewhere, is a 404. A call with no
// token is a 401.
TEST_F(Terminals, CashiersChargeOnlyInTheirBranchAndNobodyReachesAnotherShop) {
  connect_all_in_matriz();
  // Centro needs a tuu device, or the owner's charge there would fail for lack of a terminal
  // instead of testing roles.
  assign("tuu", centro_);
  // Owners charge anywhere; the cashier in Casa Matriz only.
  EXPECT_EQ(start("tuu", 1000, "c1", cashier_, matriz_).status, 200);
  // The cashier is refused in Centro with 403, not 404: the branch is the shop's own.
  const auto elsewhere = start("tuu", 1000, "c2", cashier_, centro_);
  EXPECT_EQ(elsewhere.status, 403) << elsewhere.body.dump();
  // A charge in Centro that the owner can query and the cashier cannot.
  const std::string centro_charge = started("tuu", 1000, centro_);
  EXPECT_EQ(query("tuu", centro_charge, cashier_).status, 403);
  EXPECT_EQ(query("tuu", centro_charge).status, 200);

  const std::string other = other_company_owner();
  const std::string mine = started("mercado-pago-point");
  // Another company's owner cannot query, cancel or start a charge here; each is 404, so the
  // charge's existence is not revealed.
  EXPECT_EQ(query("mercado-pago-point", mine, other).status, 404);
  EXPECT_EQ(svc_.post("/api/mercado-pago-point/payments/" + mine + "/cancel", json::object(), other).status, 404);
  EXPECT_EQ(start("tuu", 1000, "c3", other, matriz_).status, 404);
  EXPECT_EQ(query("tuu", "no-existe").status, 404);
  // Ids are looked up per provider: a Mercado Pago order id is unknown under tuu.
  EXPECT_EQ(query("tuu", mine).status, 404) << "an order id of Mercado Pago is not a TUU request key";
  EXPECT_EQ(svc_.get("/api/tuu/payments/" + centro_charge).status, 401);
  // The refused cancel by the other owner changed no charge's status.
  EXPECT_EQ(count("SELECT COUNT(*) FROM terminal_payments WHERE status = 'cancelled'"), 0);
}

// A query may carry the expected amount: a match or 0 answers 200, while a mismatch is a 409
// quoting the charge's real amount. A tuu query for another branch is a 404.
TEST_F(Terminals, QueriesCheckTheAmountAndTuusBranch) {
  connect_all_in_matriz();
  const std::string tbk = started("transbank-c2c", 3000);
  EXPECT_EQ(query("transbank-c2c", tbk, "", "?amount_clp=3000").status, 200);
  EXPECT_EQ(query("transbank-c2c", tbk, "", "?amount_clp=0").status, 200);
  const auto wrong = query("transbank-c2c", tbk, "", "?amount_clp=3001");
  EXPECT_EQ(wrong.status, 409);
  EXPECT_NE(wrong.body.dump().find("$3.000"), std::string::npos);
  const std::string tuu = started("tuu", 3000);
  EXPECT_EQ(query("tuu", tuu, "", "?amount_clp=3000&branch_id=" + std::to_string(matriz_)).status, 200);
  EXPECT_EQ(query("tuu", tuu, "", "?branch_id=" + std::to_string(centro_)).status, 404);
  EXPECT_EQ(query("tuu", tuu, "", "?amount_clp=2999").status, 409);
}

// TUU's client polls the attempt key's letters and digits when its start request got lost.
TEST_F(Terminals, TuuChargeAnswersToTheKeyItsClientFallsBackTo) {
  connect_all_in_matriz();
  // The tuu request key is the attempt key with its hyphens removed: this 36-character key becomes
  // the 32 letters and digits checked below. A query by that stripped key finds the charge.
  const std::string uuid = "3f2b8c1e-9d4a-4e7b-a6c5-0123456789ab";
  const auto a = start("tuu", 2500, uuid);
  ASSERT_EQ(a.status, 200);
  EXPECT_EQ(a.body["request_key"], "3f2b8c1e9d4a4e7ba6c50123456789ab");
  EXPECT_EQ(query("tuu", "3f2b8c1e9d4a4e7ba6c50123456789ab").body["amount_clp"], 2500);
}

// One query in a steered scenario: `advance_ms` is added to the service's clock before querying.
// Times therefore add up; for example, 0, 999 and 1 put the third query at 1000 ms.
struct Step {
  std::int64_t advance_ms;
  std::string status;  // "503" and the like: the query fails with that HTTP status
};

// One scenario: the steering body, to which the loop adds provider and branch, and the queries
// with their expected answers.
struct OutcomeCase {
  const char* name;
  json steering;  // without provider and branch
  std::vector<Step> steps;
};

// Each provider runs every scenario against a fresh charge. By the cumulative times: left alone is
// pending before 1000 ms, in progress until 2999 ms and approved at 3000 ms. A `delay_ms` sets the
// approval time (400, 60000). Failures count queries, not time: "fails twice" answers 503 twice,
// then pending, then approves at 3000 ms.
TEST_F(Terminals, EachSteeredOutcomeAsTheQueriesSeeIt) {
  connect_all_in_matriz();
  const OutcomeCase cases[] = {
      {"left alone", json::object(),
       {{0, "pending"}, {999, "pending"}, {1, "in_progress"}, {1999, "in_progress"}, {1, "approved"}}},
      {"approve soon", {{"outcome", "approve"}, {"delay_ms", 400}}, {{0, "pending"}, {399, "pending"}, {1, "approved"}}},
      {"approve late", {{"outcome", "approve"}, {"delay_ms", 60000}},
       {{1000, "in_progress"}, {58999, "in_progress"}, {1, "approved"}, {600000, "approved"}}},
      {"reject", {{"outcome", "reject"}, {"message", "Fondos insuficientes"}},
       {{1000, "in_progress"}, {2000, "rejected"}, {60000, "rejected"}}},
      {"never picked up", {{"outcome", "pending"}}, {{0, "pending"}, {900000, "pending"}}},
      {"taken and stalled", {{"outcome", "stall"}}, {{0, "pending"}, {1000, "in_progress"}, {900000, "in_progress"}}},
      {"fails twice", {{"outcome", "error_status"}, {"http_status", 503}, {"failures", 2}},
       {{0, "503"}, {0, "503"}, {0, "pending"}, {3000, "approved"}}},
      {"fails once with 500", {{"outcome", "error_status"}, {"http_status", 500}},
       {{5000, "500"}, {0, "approved"}, {0, "approved"}}},
  };
  for (const std::string& p : kProviders) {
    for (const auto& c : cases) {
      // A scenario with empty steering sends the default outcome explicitly. Steering is applied
      // before the charge starts, so the new charge follows it.
      json steering = c.steering.empty() ? json{{"outcome", "default"}} : c.steering;
      steering["provider"] = provider_id(p);
      steering["branch_id"] = matriz_;
      ASSERT_EQ(steer(steering).status, 200) << c.name;
      const std::string id = started(p);
      for (const auto& step : c.steps) {
        advance(step.advance_ms);
        const auto a = query(p, id);
        // A step whose status begins with a digit is a failed query; std::stoi turns "503" into
        // 503. Such answers must carry a string detail saying the terminal is not responding.
        if (step.status.front() >= '0' && step.status.front() <= '9') {
          EXPECT_EQ(a.status, std::stoi(step.status)) << p << " " << c.name;
          EXPECT_TRUE(a.body["detail"].is_string()) << a.body.dump();
          EXPECT_NE(a.body.dump().find("no está respondiendo"), std::string::npos) << a.body.dump();
          continue;
        }
        ASSERT_EQ(a.status, 200) << p << " " << c.name << " " << a.body.dump();
        EXPECT_EQ(a.body["status"], step.status) << p << " " << c.name << " after " << step.advance_ms;
        // Every successful answer echoes the charge's id and carries the raw provider answer as an
        // object.
        EXPECT_EQ(a.body[id_field(p)], id);
        EXPECT_TRUE(a.body["raw"].is_object());
        // An approval with the default card is a Visa debit card with a 4-character last4 and a
        // 6-character authorisation code, and no message. Any other status has null approval time
        // and code.
        if (step.status == "approved") {
          EXPECT_EQ(a.body["card_brand"], "Visa");
          EXPECT_EQ(a.body["card_type"], "debit");
          EXPECT_EQ(a.body["card_last4"].get<std::string>().size(), 4u);
          EXPECT_EQ(a.body["authorization_code"].get<std::string>().size(), 6u);
          EXPECT_TRUE(a.body["operation_number"].is_string());
          EXPECT_TRUE(a.body["approved_at"].is_string());
          EXPECT_EQ(a.body["message"], nullptr);
        } else {
          EXPECT_EQ(a.body["approved_at"], nullptr);
          EXPECT_EQ(a.body["authorization_code"], nullptr);
        }
        if (step.status == "rejected") {
          EXPECT_EQ(a.body["message"], "Fondos insuficientes");
        }
        // Only transbank-c2c answers include an `installments` field, whatever the status.
        EXPECT_EQ(a.body.contains("installments"), p == "transbank-c2c");
      }
    }
  }
}

// An approval reports the steered card. Once final, the answer never changes. Malformed steering
// is refused with 422, and an unknown branch with 404.
TEST_F(Terminals, TheSteeredCardAndTheSameAnswerEveryTime) {
  connect_all_in_matriz();
  // `delay_ms` 0 makes the very first query see the approval.
  ASSERT_EQ(steer({{"provider", "transbank_c2c"},
                   {"branch_id", matriz_},
                   {"outcome", "approve"},
                   {"delay_ms", 0},
                   {"card", {{"brand", "MasterCard"}, {"last4", "4242"}, {"card_type", "credit"}, {"installments", 3}}}})
                .status,
            200);
  const std::string id = started("transbank-c2c");
  const auto first = query("transbank-c2c", id);
  EXPECT_EQ(first.body["status"], "approved");
  EXPECT_EQ(first.body["card_brand"], "MasterCard");
  EXPECT_EQ(first.body["card_last4"], "4242");
  EXPECT_EQ(first.body["card_type"], "credit");
  EXPECT_EQ(first.body["installments"], 3);
  // Final is final: a later steering or a later hour changes nothing.
  ASSERT_EQ(steer({{"provider", "transbank_c2c"}, {"branch_id", matriz_}, {"outcome", "reject"}}).status, 200);
  // One hour later, with the branch now steered to reject, the whole body is identical, raw answer
  // included.
  advance(3'600'000);
  EXPECT_EQ(query("transbank-c2c", id).body, first.body);
  // Steering is checked like any body.
  for (const json& bad : {json{{"provider", "square"}, {"branch_id", matriz_}, {"outcome", "approve"}},
                          json{{"provider", "tuu"}, {"branch_id", matriz_}, {"outcome", "explode"}},
                          json{{"provider", "tuu"}, {"branch_id", matriz_}, {"outcome", "error_status"}, {"http_status", 200}},
                          json{{"provider", "tuu"}, {"branch_id", matriz_}, {"outcome", "approve"}, {"card", {{"last4", "12"}}}},
                          json{{"provider", "tuu"}, {"outcome", "approve"}}}) {
    // Refused with 422: an unknown provider, an unknown outcome, an error outcome with a success
    // code (200), a last4 that is not 4 long, and no branch.
    EXPECT_EQ(steer(bad).status, 422) << bad.dump();
  }
  // A well-formed body for a branch that does not exist is 404.
  EXPECT_EQ(steer({{"provider", "tuu"}, {"branch_id", 999999}, {"outcome", "approve"}}).status, 404);
}

// Re-steering a provider in a branch also moves that branch's charges that are still open. It
// leaves final charges, other branches and other providers alone.
TEST_F(Terminals, SteeringABranchAgainMovesItsOpenCharges) {
  connect_all_in_matriz();
  // Both charges below start stalled. The second steering, approve with no delay, approves them on
  // their next query.
  ASSERT_EQ(steer({{"provider", "tuu"}, {"branch_id", matriz_}, {"outcome", "stall"}}).status, 200);
  const std::string stalled = started("tuu");
  const std::string done = started("tuu");
  ASSERT_EQ(steer({{"provider", "tuu"}, {"branch_id", matriz_}, {"outcome", "approve"}, {"delay_ms", 0}}).status, 200);
  EXPECT_EQ(status_now("tuu", done), "approved");
  advance(600'000);
  // The first stalled charge is also approved when queried later.
  EXPECT_EQ(status_now("tuu", stalled), "approved");
  // Another branch's and another provider's charges keep their own steering.
  assign("tuu", centro_);
  ASSERT_EQ(steer({{"provider", "tuu"}, {"branch_id", centro_}, {"outcome", "pending"}}).status, 200);
  ASSERT_EQ(steer({{"provider", "mercado_pago_point"}, {"branch_id", matriz_}, {"outcome", "pending"}}).status, 200);
  const std::string centro_charge = started("tuu", 5000, centro_);
  const std::string mp = started("mercado-pago-point");
  // Every open tuu charge in Casa Matriz is already final, so the re-steering reports 0 charges
  // moved.
  const auto moved = steer({{"provider", "tuu"}, {"branch_id", matriz_}, {"outcome", "reject"}});
  EXPECT_EQ(moved.body["applied_to_open_charges"], 0);
  advance(10'000);
  // After 10 s the charges steered to stay pending in Centro and on Mercado Pago are untouched by
  // the reject.
  EXPECT_EQ(status_now("tuu", centro_charge), "pending");
  EXPECT_EQ(status_now("mercado-pago-point", mp), "pending");
  // A failing terminal that recovers: the queries fail, then the charge goes on.
  ASSERT_EQ(steer({{"provider", "mercado_pago_point"}, {"branch_id", matriz_}, {"outcome", "error_status"},
                   {"http_status", 502}, {"failures", 1}, {"delay_ms", 0}})
                .status,
            200);
  // One failure was steered, so the first query fails with the steered 502 and the next one sees
  // the approval.
  EXPECT_EQ(query("mercado-pago-point", mp).status, 502);
  EXPECT_EQ(status_now("mercado-pago-point", mp), "approved");
}

TEST_F(Terminals, CancellingMercadoPagoAndTransbankCharges) {
  connect_all_in_matriz();
  // Defaults to the owner's token when none is given.
  auto cancel = [&](const std::string& p, const std::string& id, const std::string& token = "") {
    return svc_.post("/api/" + p + "/payments/" + id + "/cancel", json::object(), token.empty() ? owner_ : token);
  };
  // Mercado Pago cancels whatever has not ended…
  ASSERT_EQ(steer({{"provider", "mercado_pago_point"}, {"branch_id", matriz_}, {"outcome", "stall"}}).status, 200);
  // Stalled and queried after 2 s, the charge is in progress; a cashier may still cancel it.
  const std::string taken = started("mercado-pago-point");
  advance(2000);
  EXPECT_EQ(status_now("mercado-pago-point", taken), "in_progress");
  const auto cancelled = cancel("mercado-pago-point", taken, cashier_);
  ASSERT_EQ(cancelled.status, 200) << cancelled.body.dump();
  EXPECT_EQ(cancelled.body["status"], "cancelled");
  ASSERT_EQ(steer({{"provider", "mercado_pago_point"}, {"branch_id", matriz_}, {"outcome", "approve"}}).status, 200);
  advance(60'000);
  // A later approve steering and a minute more do not revive a cancelled charge.
  EXPECT_EQ(status_now("mercado-pago-point", taken), "cancelled");
  // …and answers an ended one as it ended.
  const std::string approved = started("mercado-pago-point");
  // After 5 s the default outcome has approved it. Cancelling then answers the approval rather
  // than cancelling.
  advance(5000);
  EXPECT_EQ(cancel("mercado-pago-point", approved).body["status"], "approved");

  // Transbank cancels only what the terminal has not taken.
  const std::string waiting = started("transbank-c2c");
  // Not yet taken by the terminal (no time has passed), so Transbank cancels it, and it stays
  // cancelled a minute later.
  EXPECT_EQ(cancel("transbank-c2c", waiting).body["status"], "cancelled");
  advance(60'000);
  EXPECT_EQ(status_now("transbank-c2c", waiting), "cancelled");
  const std::string running = started("transbank-c2c");
  advance(1500);
  // At 1500 ms the terminal has taken the charge, so cancelling is a 409 telling the user to
  // cancel on the device.
  const auto refused = cancel("transbank-c2c", running);
  EXPECT_EQ(refused.status, 409);
  EXPECT_EQ(refused.body["detail"], "El terminal ya tomó el cobro: cancélalo en la pantalla del equipo.");
  advance(2000);
  // At 3500 ms the charge approved as usual. Cancelling is still 409 after it has ended.
  EXPECT_EQ(status_now("transbank-c2c", running), "approved");
  EXPECT_EQ(cancel("transbank-c2c", running).status, 409);

  // TUU's charges are cancelled on the terminal only.
  const std::string tuu = started("tuu");
  // Cancelling tuu is a 404, and the charge is left pending.
  EXPECT_EQ(cancel("tuu", tuu).status, 404);
  EXPECT_EQ(status_now("tuu", tuu), "pending");
}

// --- a sale left in review --------------------------------------------------------------------

class WaitingSale : public Terminals {
 protected:
  // The id of the product this fixture inserts; set in SetUp.
  std::int64_t product_ = 0;

  // Adds a product priced 12990 with 50 units in Casa Matriz and opens a cash session there as the
  // cashier. It then connects and assigns all providers, so each test starts with a drawer open
  // for registering sales.
  void SetUp() override {
    Terminals::SetUp();
    db_->run(
        "INSERT INTO products (company_id, name, sku, price, sale_mode, created_at, updated_at) "
        "VALUES (1, 'Audífonos', 'AUD-1', 12990, 'unit', '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z')");
    product_ = db_->last_insert_id();
    db_->run("INSERT INTO product_stock (product_id, branch_id, quantity) VALUES (?, ?, 50)", product_, matriz_);
    const auto opened = svc_.post("/api/cash/sessions",
                                  json{{"branch_id", matriz_}, {"opening_amount", 20000}, {"notes", nullptr}}, cashier_);
    ASSERT_EQ(opened.status, 201) << opened.body.dump();
    connect_all_in_matriz();
  }

  // A sale of one pair of headphones awaiting payment, `cash` of it in cash and the rest by card.
  json sale_awaiting_card(std::int64_t cash = 0) {
    // The card share is 12990 minus `cash`, and a cash entry is added only when `cash` is
    // positive. For example, 2990 gives card 10000 plus cash 2990, sent as "mixed".
    json payments = json::array({json{{"method", "card"}, {"amount", 12990 - cash}, {"note", nullptr}}});
    if (cash > 0) payments.push_back(json{{"method", "cash"}, {"amount", cash}, {"note", nullptr}});
    // Each sale gets a new idempotency key from the fixture's counter, so two calls in one test
    // create two sales.
    const auto a = svc_.post("/api/sales",
                             json{{"items", json::array({json{{"item_type", "catalog"},
                                                              {"product_id", product_},
                                                              {"quantity", 1},
                                                              {"stock_branch_id", nullptr},
                                                              {"delivery_status", "delivered"},
                                                              {"delivery_notes", nullptr},
                                                              {"discount_value", 0},
                                                              {"discount_type", "amount"},
                                                              {"sell_without_stock", false}}})},
                                  {"payments", payments},
                                  {"payment_method", cash > 0 ? "mixed" : "card"},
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
                                  {"idempotency_key", "sale-" + std::to_string(++keys_)}},
                             cashier_);
    // EXPECT rather than ASSERT, since this helper returns a value.
    EXPECT_EQ(a.status, 201) << a.body.dump();
    return a.body;
  }
  json sale(std::int64_t id) { return svc_.get("/api/sales/" + std::to_string(id), cashier_).body; }
  // Quantity of the product in Casa Matriz; the optional is dereferenced, so the stock row must
  // exist.
  std::int64_t stock() {
    return *db_->scalar("SELECT quantity FROM product_stock WHERE product_id = ? AND branch_id = ?", product_, matriz_);
  }
};

// A card sale awaiting payment is registered by a later query that finds the terminal approved.
// The charge must carry the sale's number as its ticket, with the same amount and branch. After
// that, more queries and the counter's own confirmation change nothing.
TEST_F(WaitingSale, AnApprovalFoundLaterRegistersTheSaleOnce) {
  const json pending = sale_awaiting_card();
  const std::int64_t id = pending["id"];
  // The sale number as text, used as the charge's ticket number to tie the charge to the sale.
  const std::string number = std::to_string(pending["sale_number"].get<std::int64_t>());
  EXPECT_EQ(pending["pos_transactions"], json::array());
  ASSERT_EQ(steer({{"provider", "tuu"}, {"branch_id", matriz_}, {"outcome", "stall"}}).status, 200);
  const auto charge = start("tuu", 12990, "sale-attempt", cashier_, matriz_, number);
  const std::string key = charge.body["request_key"];
  advance(2000);
  EXPECT_EQ(status_now("tuu", key), "in_progress");
  EXPECT_EQ(sale(id)["status"], "pending_payment") << "nothing is registered before the approval";

  // The counter left it in review; the terminal approves it later.
  ASSERT_EQ(steer({{"provider", "tuu"},
                   {"branch_id", matriz_},
                   {"outcome", "approve"},
                   {"delay_ms", 0},
                   {"card", {{"brand", "Redcompra"}, {"last4", "0042"}, {"card_type", "debit"}}}})
                .status,
            200);
  // This query sees the approval and registers the sale: paid, stock down from 50 to 49, and one
  // card transaction with the steered card.
  const auto approved = query("tuu", key, cashier_);
  ASSERT_EQ(approved.body["status"], "approved");
  json paid = sale(id);
  EXPECT_EQ(paid["status"], "paid");
  EXPECT_EQ(stock(), 49);
  ASSERT_EQ(paid["pos_transactions"].size(), 1u);
  // The transaction entry's id equals the sale id, and its operation number is the one the query
  // answered.
  EXPECT_EQ(paid["pos_transactions"][0], (json{{"id", id},
                                               {"provider", "tuu"},
                                               {"card_type", "debit"},
                                               {"operation_number", approved.body["operation_number"]},
                                               {"card_brand", "Redcompra"},
                                               {"card_last4", "0042"},
                                               {"amount", 12990}}));
  EXPECT_EQ(paid["payments"][0]["card_type"], "debit");
  // The voucher saved on the sale is JSON built from the approval: status, authorisation code,
  // terminal time and the raw answer.
  Stmt voucher = db_->prepare("SELECT pos_voucher FROM sales WHERE id = ?");
  voucher.bind_all(id);
  ASSERT_TRUE(voucher.step());
  const json stored = json::parse(voucher.text_at(0));
  voucher.reset();
  EXPECT_EQ(stored["status"], "approved");
  EXPECT_EQ(stored["auth_code"], approved.body["authorization_code"]);
  EXPECT_EQ(stored["terminal_timestamp"], approved.body["approved_at"]);
  EXPECT_EQ(stored["response_message"], nullptr);
  EXPECT_TRUE(stored["voucher_raw"].is_object());

  // Later queries, and the counter's own confirmation, change nothing.
  EXPECT_EQ(query("tuu", key, cashier_).body["status"], "approved");
  // Confirming with the stored voucher answers 200 but keeps the first `paid_at`. Stock is still
  // 49 with a single stock movement, so the sale was registered only once.
  const auto confirmed = svc_.post("/api/sales/" + std::to_string(id) + "/confirm-payment",
                                   json{{"pos_voucher", stored}}, cashier_);
  EXPECT_EQ(confirmed.status, 200);
  EXPECT_EQ(confirmed.body["paid_at"], paid["paid_at"]);
  EXPECT_EQ(stock(), 49);
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_movements WHERE sale_id = " + std::to_string(id)), 1);
}

// Three charges each miss one matching rule: a different amount, another branch, or a ticket that
// is not exactly the sale number. All three approve, yet the sale stays pending and no charge is
// linked to it.
TEST_F(WaitingSale, OnlyTheMatchingSaleOfTheSameBranchAndCardShare) {
  const json pending = sale_awaiting_card();
  const std::string number = std::to_string(pending["sale_number"].get<std::int64_t>());
  assign("tuu", centro_);
  // Another amount, another branch, a ticket that is not a sale number: the sale waits.
  start("tuu", 12000, "a1", owner_, matriz_, number);
  start("tuu", 12990, "a2", owner_, centro_, number);
  start("tuu", 12990, "a3", owner_, matriz_, "C-" + number);
  advance(5000);
  for (const char* key : {"a1", "a2", "a3"}) EXPECT_EQ(status_now("tuu", key), "approved");
  EXPECT_EQ(sale(pending["id"])["status"], "pending_payment");
  EXPECT_EQ(count("SELECT COUNT(*) FROM terminal_payments WHERE registered_sale_id IS NOT NULL"), 0);
}

TEST_F(WaitingSale, ARegistrationThatCannotBeDoneStillAnswersAndIsTriedAgain) {
  // 2990 in cash and 10000 by card.
  const json pending = sale_awaiting_card(2990);  // $2.990 cash, $10.000 card
  const std::int64_t id = pending["id"];
  const std::string number = std::to_string(pending["sale_number"].get<std::int64_t>());
  // The charge is for the card share only, 10000, with the sale number as its ticket.
  const auto charge = start("mercado-pago-point", 10000, "mixed", cashier_, matriz_, number);
  const std::string order = charge.body["order_id"];
  // The drawer closed meanwhile: the cash share has nowhere to go.
  db_->run("UPDATE cash_sessions SET status = 'closed', closed_at = '2026-01-01T00:00:00Z' WHERE branch_id = ?",
           matriz_);
  // After 5 s the charge is approved, but registration needs an open drawer for the cash share.
  // The query still answers 200 with the approval, and the sale stays pending with stock at 50.
  advance(5000);
  const auto approved = query("mercado-pago-point", order, cashier_);
  ASSERT_EQ(approved.status, 200) << approved.body.dump();
  EXPECT_EQ(approved.body["status"], "approved");
  EXPECT_EQ(sale(id)["status"], "pending_payment");
  EXPECT_EQ(stock(), 50);
  // Once the drawer is open again, the next query registers it.
  ASSERT_EQ(svc_.post("/api/cash/sessions", json{{"branch_id", matriz_}, {"opening_amount", 0}, {"notes", nullptr}},
                      cashier_)
                .status,
            201);
  // With a drawer open again, the next query retries the registration. The sale becomes paid, its
  // transaction names the provider, and stock drops to 49.
  EXPECT_EQ(status_now("mercado-pago-point", order), "approved");
  EXPECT_EQ(sale(id)["status"], "paid");
  EXPECT_EQ(sale(id)["pos_transactions"][0]["provider"], "mercado_pago_point");
  EXPECT_EQ(stock(), 49);
}

}  // namespace
}  // namespace quelmora::service::testing
