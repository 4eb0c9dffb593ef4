// Voiding a whole sale on the real service: stock back through the ledger, the cash refund out
// of today's drawer, the credit note from its own folio range, all once however often the void
// is sent, and only with the owner's authorization.

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "auth/auth.hpp"
#include "auth/owner_authorizations.hpp"
#include "auth/sign_in_guard.hpp"
#include "selling/checkout_fixture.hpp"
#include "support/support.hpp"

namespace quelmora::service::testing {
namespace {

// Builds on Checkout with electronic documents switched on, so every paid sale carries an emitted
// receipt and a void must answer with a credit note. Its helpers default to the owner's token,
// where Checkout's default to the cashier's.
class SaleVoid : public Checkout {
 protected:
  // Merged into company 1's settings before every test, so paid_sale can expect its receipt to
  // come back emitted rather than skipped.
  void SetUp() override { set_settings(R"({"dte_enabled": true})"); }

  // A sale of `units` of a new product, paid in cash and confirmed, with its receipt emitted.
  json paid_sale(std::int64_t price, json quantity = 1, bool bulk = false, std::int64_t total = 0) {
    // Each call makes a fresh product and keeps it in product_, so the stock checks after a void
    // look only at the product of the most recent paid_sale.
    product_ = product(price, bulk);
    // A bulk line's charge is not price times one, so callers pass the rounded total; a total of
    // zero falls back to the price, which fits a single unit.
    const json sale = created(sale_body(json::array({line(product_, quantity)}), total > 0 ? total : price));
    // Confirmation, not creation, is what moves stock, takes the cash and emits the receipt; it
    // runs with the cashier's token.
    const auto paid = confirm(sale["id"]);
    EXPECT_EQ(paid.status, 200) << paid.body.dump();
    EXPECT_EQ(paid.body["dte_emision"]["status"], "emitted");
    return paid.body;
  }
  RunningService::Answer cancel(std::int64_t id, json body, const std::string& token = "") {
    // A body without its own key gets the next void-N, so two cancels are separate requests unless
    // a test passes one key on purpose, as the repeat test does.
    if (!body.contains("idempotency_key")) body["idempotency_key"] = "void-" + std::to_string(++voids_);
    // An empty token means the owner, so only tests that pass cashier_ reach the
    // owner-authorization checks.
    return svc_.post("/api/sales/" + std::to_string(id) + "/cancel", body, token.empty() ? owner_ : token);
  }
  // An approval the owner granted from another session for this very void.
  std::string approved_token(std::int64_t sale_id, std::int64_t amount) {
    // The cashier asks for the approval and names the sale and the amount. The void must later
    // match both, which is why the refusal test builds tokens for another sale and for 2999.
    const auto asked = svc_.post("/api/authorizations",
                                 {{"action_type", "cancel_sale"}, {"action_ref_id", sale_id}, {"refund", true},
                                  {"amount", amount}},
                                 cashier_);
    EXPECT_EQ(asked.status, 201) << asked.body.dump();
    // The owner approves from the owner's own session through the token that the approve link
    // carries.
    const auto ok =
        svc_.post("/api/authorizations/" + token_in_link(asked.body["approve_url"]) + "/approve", json::object(), owner_);
    EXPECT_EQ(ok.status, 200) << ok.body.dump();
    // The token returned is the one the cashier asked with, now approved; nothing has spent it
    // yet.
    return asked.body["token"];
  }
  // Dereferences the result, so there must be an open drawer in Casa Matriz; callers use it right
  // after open_register.
  std::int64_t open_session() { return *db_->scalar("SELECT id FROM cash_sessions WHERE branch_id = ? AND status = 'open'", matriz_); }
  // Reads the drawer's expected cash as the service computes it, so refunds are checked through
  // the same figure that a closing count would be compared with.
  std::int64_t expected_in_drawer(std::int64_t session) {
    const auto s = svc_.get("/api/cash/sessions/" + std::to_string(session), owner_);
    EXPECT_EQ(s.status, 200) << s.body.dump();
    return s.body["stats"]["expected_amount"];
  }

  // Set by paid_sale; zero until the test makes a sale.
  std::int64_t product_ = 0;
  // Counter behind the keys that cancel generates; it restarts for each test.
  int voids_ = 0;
};

// The sale's drawer is closed before the void, so the refund must come out of the drawer open now:
// that drawer opens with 30000 and must hold 25000 once the 5000 goes out.
TEST_F(SaleVoid, CashSaleOfAnEarlierDrawerRefundsTodaysDrawerReturnsStockAndIssuesACreditNote) {
  open_register(matriz_);
  const json sale = paid_sale(5000);
  const std::int64_t id = sale["id"];
  // 100000 made in Casa Matriz, one sold and confirmed: 99999.
  EXPECT_EQ(stock(product_, matriz_), 99'999);
  // close_register writes straight to the table, so the sale's cash stays in the closed session
  // and today's drawer starts with only its opening amount.
  close_register(matriz_);
  open_register(matriz_, 30000);
  const std::int64_t today = open_session();
  ASSERT_EQ(expected_in_drawer(today), 30000);

  // The owner voids, so no authorization is asked for; refund true asks for the cash to leave the
  // open drawer.
  const auto voided = cancel(id, {{"refund", true}});
  ASSERT_EQ(voided.status, 200) << voided.body.dump();
  EXPECT_EQ(voided.body["refund_amount"], 5000);
  EXPECT_EQ(voided.body["refund_session_id"], today);
  ASSERT_TRUE(voided.body["refund_movement_id"].is_number());
  EXPECT_EQ(voided.body["sale"]["status"], "cancelled");
  EXPECT_TRUE(voided.body["sale"]["cancelled_at"].is_string());
  EXPECT_EQ(voided.body["sale"]["cancelled_by"], "Daniela Ortiz");

  // The unit comes back through a single sale_void ledger movement: 99999 + 1 = 100000.
  EXPECT_EQ(stock(product_, matriz_), 100'000);
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_movements WHERE reason = 'sale_void' AND sale_id = " + std::to_string(id)), 1);
  EXPECT_EQ(expected_in_drawer(today), 25000);
  const std::int64_t movement = voided.body["refund_movement_id"];
  // Here count reads the amount column of the one matching row, not a row count, so the withdrawal
  // must be for the whole 5000.
  EXPECT_EQ(count("SELECT amount FROM cash_movements WHERE kind = 'withdrawal' AND id = " + std::to_string(movement)),
            5000);

  // The first folio of the credit notes' own range, not the receipts'.
  EXPECT_EQ(voided.body["sale"]["credit_note_folio"], 1);
  EXPECT_EQ(voided.body["sale"]["dte_nota_credito"]["status"], "emitted");
  EXPECT_EQ(voided.body["sale"]["dte_nota_credito"]["amount"], 5000);
  // Read back as the cashier, the sale's detail shows the same folio and refund as the void's
  // answer.
  const auto detail = svc_.get("/api/sales/" + std::to_string(id), cashier_);
  EXPECT_EQ(detail.body["credit_note_folio"], 1);
  EXPECT_EQ(detail.body["refund_amount"], 5000);
}

// Voided inside the drawer that took the cash: 20000 opening plus 7000 gives 27000, and the void
// takes the 7000 out of the sale count instead of adding a withdrawal.
TEST_F(SaleVoid, ASaleOfTodaysDrawerLeavesItsCountWithoutASecondMovement) {
  open_register(matriz_);
  const std::int64_t today = open_session();
  const json sale = paid_sale(7000);
  ASSERT_EQ(expected_in_drawer(today), 27000);
  const auto voided = cancel(sale["id"], {{"refund", false}});
  ASSERT_EQ(voided.status, 200) << voided.body.dump();
  // No movement id, yet the refund amount is still the whole sale.
  EXPECT_TRUE(voided.body["refund_movement_id"].is_null());
  EXPECT_EQ(voided.body["refund_amount"], 7000);
  EXPECT_EQ(expected_in_drawer(today), 20000);
  // No cash movement exists anywhere, so the drop back to 20000 comes only from the sale no longer
  // counting in the drawer.
  EXPECT_EQ(count("SELECT COUNT(*) FROM cash_movements"), 0);
}

// The drawer that took the cash is closed and no other is open, so a cash refund has no drawer to
// come out of.
TEST_F(SaleVoid, ACashRefundWithNoOpenDrawerIsRefusedAndChangesNothing) {
  open_register(matriz_);
  const json sale = paid_sale(4000);
  close_register(matriz_);
  const auto refused = cancel(sale["id"], {{"refund", true}});
  EXPECT_EQ(refused.status, 409) << refused.body.dump();
  EXPECT_EQ(refused.body["detail"]["error_code"], "cash_session_required");
  // Stock, the sale's status and the credit notes are all checked, to show that the refusal left
  // every part of the void undone, not only the cash.
  EXPECT_EQ(stock(product_, matriz_), 99'999);
  EXPECT_EQ(svc_.get("/api/sales/" + sale["id"].dump(), owner_).body["status"], "paid");
  EXPECT_EQ(count("SELECT COUNT(*) FROM credit_notes"), 0);
}

// Three repeats follow a change of drawer: the same key and body, a new key, and the same key with
// a different refund choice.
TEST_F(SaleVoid, ARepeatedVoidAnswersTheSameFiguresAndRefundsOnce) {
  open_register(matriz_);
  const json sale = paid_sale(6000);
  const std::int64_t id = sale["id"];
  close_register(matriz_);
  open_register(matriz_);
  const json body{{"refund", true}, {"idempotency_key", "void-once"}};
  const auto first = cancel(id, body);
  ASSERT_EQ(first.status, 200) << first.body.dump();
  // Same key, same body: the stored answer is replayed.
  const auto again = cancel(id, body);
  ASSERT_EQ(again.status, 200) << again.body.dump();
  // Another attempt of the screen, with a key of its own: the sale's state answers.
  const auto other_key = cancel(id, {{"refund", true}});
  ASSERT_EQ(other_key.status, 200) << other_key.body.dump();
  // Both the replay and the new-key attempt must report the first void's movement id and folio,
  // not a second set of their own.
  for (const auto* answer : {&again, &other_key}) {
    EXPECT_EQ(answer->body["refund_amount"], first.body["refund_amount"]);
    EXPECT_EQ(answer->body["refund_movement_id"], first.body["refund_movement_id"]);
    EXPECT_EQ(answer->body["sale"]["credit_note_folio"], first.body["sale"]["credit_note_folio"]);
  }
  // The same key with another decision is not the same void.
  EXPECT_EQ(cancel(id, {{"refund", false}, {"idempotency_key", "void-once"}}).status, 409);

  // One row each in cash movements, credit notes and refunds, and stock back by exactly one unit,
  // show that three successful calls voided the sale once.
  EXPECT_EQ(count("SELECT COUNT(*) FROM cash_movements WHERE sale_id = " + std::to_string(id)), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM credit_notes WHERE sale_id = " + std::to_string(id)), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM sale_refunds WHERE sale_id = " + std::to_string(id)), 1);
  EXPECT_EQ(stock(product_, matriz_), 100'000);
}

// Five wrong ways for a cashier to void are each refused with 403 and leave the sale paid; then a
// fresh approval voids one sale and the owner's PIN voids the other.
TEST_F(SaleVoid, ACashierNeedsTheOwnersAuthorizationAndAnApprovalServesOnce) {
  open_register(matriz_);
  const json sale = paid_sale(3000);
  // A second sale at the same price gives an approval that differs from a valid one only by its
  // sale id.
  const json other = paid_sale(3000);
  const std::int64_t id = sale["id"];
  // The owner sets a screen-lock PIN, which the cashier later sends as authorization_pin.
  ASSERT_EQ(svc_.post("/api/screen-lock/setup-pin",
                      {{"pin", "2468"}, {"timeout_minutes", 15}, {"current_password", "Demo2026!"}}, owner_)
                .status,
            200);

  // One refused attempt: a label for failure messages, the authorization fields sent, and the
  // reason the service must give.
  struct Refusal {
    const char* name;
    json body;
    const char* reason;
  };
  const std::string for_other_sale = approved_token(other["id"], 3000);
  // Right sale, but an amount one less than the 3000 that the void refunds.
  const std::string for_other_amount = approved_token(id, 2999);
  // Approved for exactly this sale and amount, then spent just below so it can stand for an
  // approval that was already used.
  const std::string used = approved_token(id, 3000);
  // Spent as the first void would spend it.
  {
    // Calls the service's authorization check in-process, as the cashier and on the same database,
    // which spends the token the way a successful void would.
    PasswordGuards guards{svc_.config()};
    const AuthContext caller = authenticate(*db_, "Bearer " + cashier_);
    require_owner_authorization(*db_, svc_.config(), guards, caller, "cancel_sale", id, 3000,
                                {{"authorization_token", used}});
  }
  // With no authorization at all the reason is the 'required' one, and every wrong credential
  // gives the 'invalid' one, so the reason does not tell a wrong PIN from a foreign approval.
  const std::vector<Refusal> refusals{
      {"nothing", json::object(), "owner_authorization_required"},
      {"wrong PIN", {{"authorization_pin", "1111"}}, "owner_authorization_invalid"},
      {"another sale's approval", {{"authorization_token", for_other_sale}}, "owner_authorization_invalid"},
      {"another amount's approval", {{"authorization_token", for_other_amount}}, "owner_authorization_invalid"},
      {"a used approval", {{"authorization_token", used}}, "owner_authorization_invalid"},
  };
  for (const auto& r : refusals) {
    json body = r.body;
    // Refund false keeps the drawer out of it, so any 403 comes from the authorization check.
    body["refund"] = false;
    const auto refused = cancel(id, body, cashier_);
    EXPECT_EQ(refused.status, 403) << r.name << refused.body.dump();
    EXPECT_EQ(refused.body["detail"]["reason"], r.reason) << r.name;
  }
  // After all five refusals the sale is still paid.
  EXPECT_EQ(svc_.get("/api/sales/" + std::to_string(id), owner_).body["status"], "paid");
  EXPECT_EQ(stock(product_, matriz_), 99'999);

  // A new approval for this sale and 3000 succeeds where the spent one failed.
  const auto allowed = cancel(id, {{"refund", false}, {"authorization_token", approved_token(id, 3000)}}, cashier_);
  ASSERT_EQ(allowed.status, 200) << allowed.body.dump();
  EXPECT_EQ(allowed.body["sale"]["status"], "cancelled");
  // The PIN route needs no request beforehand: the cashier voids the other sale with the owner's
  // PIN.
  const auto with_pin = cancel(other["id"], {{"refund", false}, {"authorization_pin", "2468"}}, cashier_);
  ASSERT_EQ(with_pin.status, 200) << with_pin.body.dump();
  // No PIN is kept with the stored answer, not even inside a hash of the body.
  EXPECT_EQ(count("SELECT COUNT(*) FROM idempotency_keys WHERE response_body LIKE '%2468%'"), 0);
}

// Four voids of one sale, each with its own key, race on separate threads; each thread writes only
// its own slot of answers.
TEST_F(SaleVoid, ConcurrentVoidsOfOneSaleVoidItOnce) {
  open_register(matriz_);
  const json sale = paid_sale(8000);
  const std::int64_t id = sale["id"];
  close_register(matriz_);
  open_register(matriz_);
  constexpr int kVoids = 4;
  // Sized before the threads start, so no thread resizes the vector that the others write into.
  std::vector<RunningService::Answer> answers(kVoids);
  std::vector<std::thread> threads;
  for (int i = 0; i < kVoids; ++i) {
    threads.emplace_back([&, i] {
      answers[i] = svc_.post("/api/sales/" + std::to_string(id) + "/cancel",
                             {{"refund", true}, {"idempotency_key", "race-" + std::to_string(i)}}, owner_);
    });
  }
  for (auto& t : threads) t.join();
  // Every racer gets 200 and the first answer's movement id, so the calls that lost the race were
  // answered from the void that won it.
  for (const auto& a : answers) {
    ASSERT_EQ(a.status, 200) << a.body.dump();
    EXPECT_EQ(a.body["refund_amount"], 8000);
    EXPECT_EQ(a.body["refund_movement_id"], answers[0].body["refund_movement_id"]);
  }
  // One cash movement, one credit note and one ledger return show that the race doubled no part of
  // the void.
  EXPECT_EQ(count("SELECT COUNT(*) FROM cash_movements WHERE sale_id = " + std::to_string(id)), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM credit_notes WHERE sale_id = " + std::to_string(id)), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_movements WHERE reason = 'sale_void' AND sale_id = " + std::to_string(id)), 1);
  EXPECT_EQ(stock(product_, matriz_), 100'000);
}

TEST_F(SaleVoid, ABulkLineIsCreditedExactlyWhatItWasCharged) {
  open_register(matriz_);
  // 1.25 kg at 2.990 the kilo: 3.737,5 charged as 3.738.
  const json sale = paid_sale(2990, 1.25, true, 3738);
  ASSERT_EQ(sale["items"][0]["line_total"], 3738);
  const std::int64_t item = sale["items"][0]["id"];
  // Partial credit notes use their own endpoint, apart from the void.
  const std::string path = "/api/sales/" + sale["id"].dump() + "/credit-note";

  // Half the kilos back: half the charge, rounded once.
  const auto half = svc_.post(path,
                              {{"kind", "partial_return"}, {"reason", "Devolvió la mitad"},
                               {"items", json::array({json{{"sale_item_id", item}, {"return_quantity", 0.625}}})}},
                              owner_);
  // 0.625 of the 1.25 kg is half the line, so the note credits half of the 3738 charged: 1869.
  ASSERT_EQ(half.status, 200) << half.body.dump();
  EXPECT_EQ(half.body["amount"], 1869);
  EXPECT_TRUE(half.body["folio"].is_number());
  // A second partial note for the same sale is refused.
  EXPECT_EQ(svc_.post(path, {{"kind", "amount_correction"}, {"reason", "Otra"}, {"corrected_total", 100}}, owner_).status,
            409);

  // The void credits what is left and refunds exactly the cash charged.
  const auto voided = cancel(sale["id"], {{"refund", false}});
  ASSERT_EQ(voided.status, 200) << voided.body.dump();
  // The refund is the whole 3738 paid, while the void's own note credits only what is left, 3738 −
  // 1869 = 1869, so the two notes add up to the charge.
  EXPECT_EQ(voided.body["refund_amount"], 3738);
  EXPECT_EQ(count("SELECT SUM(amount) FROM credit_notes WHERE sale_id = " + sale["id"].dump()), 3738);
  // The 0.625 returned and the remainder voided together put back the full 1.25 kg sold.
  EXPECT_EQ(stock(product_, matriz_), 100'000);
}

// Branch scope and company scope: the cashier lists and voids only Casa Matriz sales, and a sale
// of another company answers 404 even to the owner.
TEST_F(SaleVoid, ACashierNeitherListsNorVoidsAnotherBranchsSales) {
  open_register(matriz_);
  const json own = paid_sale(1000);
  // A sale of Sucursal Centro, made there by the owner.
  const auto opened = svc_.post("/api/cash/sessions", json{{"branch_id", centro_}, {"opening_amount", 0}, {"notes", nullptr}},
                                owner_);
  // The owner opens Centro's drawer so that a sale can be made there.
  ASSERT_EQ(opened.status, 201) << opened.body.dump();
  const std::int64_t p = product(1500);
  // product() stocks Casa Matriz only, so Centro needs its own stock row before selling.
  db_->run("INSERT INTO product_stock (product_id, branch_id, quantity) VALUES (?, ?, 10)", p, centro_);
  // Created and confirmed with the owner's token, because the sale is in Centro and the cashier
  // sells in Casa Matriz.
  json theirs = created(sale_body(json::array({line(p, 1)}), 1500, {{"branch_id", centro_}}), owner_);
  ASSERT_EQ(confirm(theirs["id"], owner_).status, 200);

  // Collects the id of each sale in a list response.
  auto ids = [](const json& list) {
    std::vector<std::int64_t> out;
    for (const auto& s : list) out.push_back(s["id"]);
    return out;
  };
  const auto mine = svc_.get("/api/sales", cashier_);
  ASSERT_EQ(mine.status, 200) << mine.body.dump();
  const auto listed = ids(mine.body);
  EXPECT_NE(std::find(listed.begin(), listed.end(), own["id"].get<std::int64_t>()), listed.end());
  EXPECT_EQ(std::find(listed.begin(), listed.end(), theirs["id"].get<std::int64_t>()), listed.end());
  // Asking for Centro by branch_id is refused with 403 instead of being answered with an empty
  // list.
  EXPECT_EQ(svc_.get("/api/sales?branch_id=" + std::to_string(centro_), cashier_).status, 403);
  const auto all = ids(svc_.get("/api/sales", owner_).body);
  EXPECT_NE(std::find(all.begin(), all.end(), theirs["id"].get<std::int64_t>()), all.end());

  const auto refused = cancel(theirs["id"], {{"refund", false}}, cashier_);
  EXPECT_EQ(refused.status, 403) << refused.body.dump();
  EXPECT_EQ(svc_.get("/api/sales/" + theirs["id"].dump(), owner_).body["status"], "paid");
  // Another shop's sale does not exist for this one.
  const std::int64_t maker = *db_->scalar("SELECT id FROM companies WHERE id <> 1 ORDER BY id LIMIT 1");
  const std::int64_t office = *db_->scalar("SELECT id FROM branches WHERE company_id = ? LIMIT 1", maker);
  // Inserted straight into the table, because the API would only let that company's own users
  // create it.
  db_->run("INSERT INTO sales (company_id, branch_id, sale_number, status, total, created_at) "
           "VALUES (?, ?, 900001, 'paid', 1000, '2026-01-01T00:00:00Z')",
           maker, office);
  // Voided with the owner's token: 404 rather than 403, so the other company's sale reads as
  // absent.
  EXPECT_EQ(cancel(db_->last_insert_id(), {{"refund", false}}).status, 404);
}

// The list's from and to filter by the calendar day in Santiago, not by the UTC date that is
// stored.
TEST_F(SaleVoid, TheListFollowsTheSantiagoCalendarDay) {
  open_register(matriz_);
  const json sale = paid_sale(1000);
  // Moves the sale's stored time to the early UTC hours of the following day.
  db_->run("UPDATE sales SET created_at = '2026-03-02T02:30:00Z' WHERE id = ?", sale["id"].get<std::int64_t>());
  // 02:30 UTC on the 2nd is the evening of the 1st in Santiago (UTC−3 in March).
  auto has = [&](const std::string& query) {
    // True when the sale appears in the filtered list; each call also checks that the filter was
    // accepted.
    const auto a = svc_.get("/api/sales?" + query, owner_);
    EXPECT_EQ(a.status, 200) << a.body.dump();
    for (const auto& s : a.body) {
      if (s["id"] == sale["id"]) return true;
    }
    return false;
  };
  EXPECT_TRUE(has("from=2026-03-01&to=2026-03-01"));
  EXPECT_FALSE(has("from=2026-03-02&to=2026-03-02"));
  // A day that does not exist in the calendar is refused with 422 instead of rolling over.
  EXPECT_EQ(svc_.get("/api/sales?from=2026-02-30", owner_).status, 422);
}

}  // namespace
}  // namespace quelmora::service::testing
