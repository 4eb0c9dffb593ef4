// Checkout on the real service over HTTP: a sale created awaiting payment from the service's own
// prices, then confirmed (stock, cash, points, document) or rejected (nothing moves).

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <set>
#include <thread>

#include "common/rut.hpp"
#include "selling/checkout_fixture.hpp"
#include "support/support.hpp"
#include "tax_documents/sii_simulation.hpp"

namespace quelmora::service::testing {
namespace {

// EXPECT rather than ASSERT: a missing file is reported, and json::parse then throws on the empty
// stream, which ends the test.
json read_fixture(const char* path) {
  std::ifstream in(path);
  EXPECT_TRUE(in) << path;
  return json::parse(in);
}

// The page contents of a PDF, its compressed streams inflated, to read the text it draws (libharu
// writes bytes outside ASCII, and parentheses, as octal escapes).
std::string pdf_text(const std::string& pdf) {
  // Finds each stream keyword and inflates the bytes up to the next endstream with zlib, adding
  // the output to one string, so that text drawn inside compressed content streams can be
  // searched.
  std::string out;
  for (std::size_t at = pdf.find("stream"); at != std::string::npos; at = pdf.find("stream", at + 1)) {
    std::size_t begin = at + 6;
    // A stream's data starts after CRLF or LF; a match followed by neither is not taken as a
    // stream start and is skipped.
    if (pdf.compare(begin, 2, "\r\n") == 0) begin += 2;
    else if (pdf[begin] == '\n') begin += 1;
    else continue;
    const std::size_t end = pdf.find("endstream", begin);
    if (end == std::string::npos) break;
    // A fresh zlib state for each stream, released by inflateEnd after the loop.
    z_stream z{};
    if (inflateInit(&z) != Z_OK) break;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(pdf.data() + begin));
    z.avail_in = static_cast<uInt>(end - begin);
    char buffer[16384];
    int rc = Z_OK;
    // Inflates in 16 KiB chunks until inflate returns anything other than Z_OK, whether the stream
    // ended or failed; the output of every chunk is kept.
    while (rc == Z_OK) {
      z.next_out = reinterpret_cast<Bytef*>(buffer);
      z.avail_out = sizeof buffer;
      rc = inflate(&z, Z_NO_FLUSH);
      out.append(buffer, sizeof buffer - z.avail_out);
    }
    inflateEnd(&z);
    // Resumes the search after the compressed bytes, so binary data inside them is not matched as
    // a keyword.
    at = end;
  }
  return out;
}

// Every case in the shared pricing table is quoted and then created, and both must give the
// table's subtotal, discounts, net, IVA and total.
TEST_F(Checkout, TotalsAgreeWithTheCountersTableOfCases) {
  const json cases = read_fixture(QUELMORA_SALE_PRICING_CASES)["cases"];
  // Guards against a table that failed to load or lost most of its cases.
  ASSERT_GE(cases.size(), 8u);
  // The cases' open lines are sent by the owner under this policy.
  set_settings(R"({"open_sale_policy": "owner"})");
  open_register(matriz_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c["name"].get<std::string>());
    json items = json::array();
    for (const auto& l : c["lines"]) {
      // Open lines carry a description and an amount. Catalogue lines get a new product at the
      // case's price, bulk or unit, with the case's line discount.
      if (l["kind"] == "open") {
        items.push_back(json{{"item_type", "open"}, {"description", l["description"]}, {"amount", l["amount"]}});
      } else {
        items.push_back(line(product(l["price"], l["sale_mode"] == "bulk"), l["qty"],
                             {{"discount_value", l["discount_value"]}, {"discount_type", l["discount_type"]}}));
      }
    }
    const json& e = c["expected"];
    json extra{{"discount_value", c["discount"]["value"]}, {"discount_type", c["discount"]["type"]},
               {"points_redeem", e["points_redeem"]}};
    if (c["points"].is_object()) {
      // Only cases with points turn points on and create a customer with the case's balance;
      // settings are merged, so the cases after it keep points on.
      set_settings(json{{"points_enabled", true},
                        {"points_reward_threshold", c["points"]["threshold"]},
                        {"points_reward_value", c["points"]["reward_value"]}}
                       .dump());
      db_->run("INSERT INTO customers (company_id, name, points_balance, created_at) VALUES (1, 'Cliente puntos', ?, '')",
               c["points"]["balance"].get<std::int64_t>());
      extra["customer_id"] = db_->last_insert_id();
    }
    // The expected total is paid in cash, so the payment check passes and only the pricing is
    // under test.
    const std::int64_t total = e["total"];
    const json body = sale_body(items, total, extra);
    // The quote gets the same body, key included, before the sale is created with it.
    const auto quote = svc_.post("/api/sales/quote", body, owner_);
    ASSERT_EQ(quote.status, 200) << quote.body.dump();
    for (const char* k : {"subtotal", "global_discount", "points_discount", "total", "net", "iva"}) {
      EXPECT_EQ(quote.body[k], e[k]) << k;
    }
    const json sale = created(body, owner_);
    EXPECT_EQ(sale["status"], "pending_payment");
    EXPECT_EQ(sale["total"], e["total"]);
    EXPECT_EQ(sale["subtotal_net"], e["net"]);
    EXPECT_EQ(sale["tax_amount"], e["iva"]);
    EXPECT_EQ(sale["points_discount"], e["points_discount"]);
    EXPECT_EQ(sale["points_redeemed"], e["points_redeem"]);
    // One sale item per case line, open lines included.
    EXPECT_EQ(sale["items"].size(), c["lines"].size());
  }
}

// A 10000 cart against payments that do not add up: each is refused with 422 and leaves no sale
// row.
TEST_F(Checkout, PaymentsThatDoNotAddUpAreRefusedAndRecordNothing) {
  open_register(matriz_);
  const auto p = product(10000);
  const json items = json::array({line(p, 1)});
  // Builds a payments array from method and amount pairs.
  auto pay = [](std::initializer_list<std::pair<const char*, std::int64_t>> lines) {
    json list = json::array();
    for (const auto& [m, a] : lines) list.push_back(json{{"method", m}, {"amount", a}, {"note", nullptr}});
    return list;
  };
  // Against a total of 10000: short, over in cash, over on card, over when split, over by the
  // customer's change, a method the service refuses, a negative line balanced by another, a zero
  // cash line, and no payment at all.
  const std::vector<json> refused{
      pay({{"cash", 9000}}),
      // The change is never recorded: cash is what the sale needs.
      pay({{"cash", 20000}}),
      pay({{"card", 12000}}),
      pay({{"card", 6000}, {"transfer", 6000}}),
      pay({{"card", 6000}, {"cash", 5000}}),
      pay({{"cheque", 10000}}),
      pay({{"cash", -10000}, {"card", 20000}}),
      pay({{"cash", 0}}),
      json::array(),
  };
  // Counted before and after, so the refusals are shown to store no sale.
  const auto before = count("SELECT COUNT(*) FROM sales");
  for (const auto& payments : refused) {
    // With cash 0, sale_body leaves payments empty, and extra then puts the test's list in.
    json body = sale_body(items, 0, {{"payments", payments}});
    EXPECT_EQ(create(body).status, 422) << payments.dump();
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM sales"), before);
  // Card 6.000 and cash 4.000 (the customer handed over 5.000): recorded as given.
  const json sale = created(sale_body(items, 0, {{"payments", pay({{"card", 6000}, {"cash", 4000}})}}));
  ASSERT_EQ(sale["payments"].size(), 2u);
  EXPECT_EQ(sale["payments"][0]["amount"], 6000);
  EXPECT_EQ(sale["payments"][1]["method"], "cash");
  // A split keeps its first method as the sale's, so a ticket reads "Tarjeta", never an internal word.
  EXPECT_EQ(sale["payment_method"], "card");
}

// The same body and key replay the first sale; the same key with a changed cart is a 409.
TEST_F(Checkout, RepeatedKeyReplaysAndAChangedBodyIsAConflict) {
  open_register(matriz_);
  const auto p = product(5000);
  const json body = sale_body(json::array({line(p, 2)}), 10000);
  const json first = created(body);
  // The replay answers 201 like a creation, with the same id and sale number, and only one sale
  // row holds the key.
  const auto again = create(body);
  EXPECT_EQ(again.status, 201);
  EXPECT_EQ(again.body["id"], first["id"]);
  EXPECT_EQ(again.body["sale_number"], first["sale_number"]);
  EXPECT_EQ(count("SELECT COUNT(*) FROM sales WHERE idempotency_key = '" + body["idempotency_key"].get<std::string>() + "'"), 1);

  json changed = body;
  // Three units at 5000 paid with 15000 is a valid cart on its own, so the 409 comes from the key,
  // not from the totals.
  changed["items"][0]["quantity"] = 3;
  changed["payments"][0]["amount"] = 15000;
  const auto conflict = create(changed);
  EXPECT_EQ(conflict.status, 409);
  EXPECT_EQ(conflict.body["detail"]["error_code"], "idempotency_key_reused");
  // A refused attempt stores nothing: the same key works once the cart is fixed.
  json broken = sale_body(json::array({line(p, 2)}), 1);
  // Paid 1 against a total of 10000.
  EXPECT_EQ(create(broken).status, 422);
  broken["payments"][0]["amount"] = 10000;
  EXPECT_EQ(create(broken).status, 201);
  // A body without any key is refused outright.
  json no_key = body;
  no_key.erase("idempotency_key");
  EXPECT_EQ(create(no_key).status, 422);
}

// Selling needs an open drawer in the sale's branch. The test also checks the current-drawer read,
// the one-drawer rule, and the setting that lifts the requirement.
TEST_F(Checkout, ClosedRegisterIsAConflictUntilItOpens) {
  const auto p = product(5000);
  const auto closed = create(sale_body(json::array({line(p, 1)}), 5000));
  // The refusal leaves no sale pending.
  ASSERT_EQ(closed.status, 409);
  EXPECT_EQ(closed.body["detail"]["error_code"], "cash_session_closed");
  EXPECT_EQ(count("SELECT COUNT(*) FROM sales WHERE status = 'pending_payment'"), 0);

  const auto none = svc_.get("/api/cash/current?branch_id=" + std::to_string(matriz_), cashier_);
  EXPECT_EQ(none.status, 200);
  // With no open drawer, the current read is 200 with null, not 404.
  EXPECT_TRUE(none.body.is_null());
  open_register(matriz_, 15000);
  const auto current = svc_.get("/api/cash/current?branch_id=" + std::to_string(matriz_), cashier_);
  ASSERT_TRUE(current.body.is_object()) << current.body.dump();
  EXPECT_EQ(current.body["status"], "open");
  EXPECT_EQ(current.body["opening_amount"], 15000);
  EXPECT_EQ(current.body["opened_by_name"], "Matías Fuentes");
  // One drawer per branch.
  const auto second = svc_.post("/api/cash/sessions", json{{"branch_id", matriz_}, {"opening_amount", 0}, {"notes", nullptr}},
                                owner_);
  EXPECT_EQ(second.status, 409);
  EXPECT_EQ(second.body["detail"]["error_code"], "cash_session_already_open");
  // The warehouse cannot open a drawer, and a negative opening amount is refused; both get 422.
  EXPECT_EQ(svc_.post("/api/cash/sessions", json{{"branch_id", bodega_}, {"opening_amount", 0}}, owner_).status, 422);
  EXPECT_EQ(svc_.post("/api/cash/sessions", json{{"branch_id", centro_}, {"opening_amount", -1}}, owner_).status, 422);
  EXPECT_EQ(create(sale_body(json::array({line(p, 1)}), 5000)).status, 201);

  // A shop that switched the requirement off sells with the drawer closed.
  set_settings(R"({"require_open_cash_session": false})");
  // Centro has no open drawer, so this sale passes only because of the setting. The stock row
  // comes first because the product has stock only in Casa Matriz.
  db_->run("INSERT INTO product_stock (product_id, branch_id, quantity) VALUES (?, ?, 10)", p, centro_);
  EXPECT_EQ(create(sale_body(json::array({line(p, 1)}), 5000, {{"branch_id", centro_}}), owner_).status, 201);
}

// A cart of 2 × 2990 plus 1.25 kg at 1000, paid 7230 in cash, is confirmed twice, and the second
// answer must equal the first.
TEST_F(Checkout, ConfirmingTwiceMovesStockOnceAndIssuesOneFolio) {
  open_register(matriz_, 10000);
  const auto unit = product(2990, false, 10);
  const auto bulk = product(1000, true, 5000);
  const json sale = created(sale_body(json::array({line(unit, 2), line(bulk, 1.25)}), 2 * 2990 + 1250));
  const auto id = sale["id"].get<std::int64_t>();
  // Creation checks stock but moves none.
  EXPECT_EQ(stock(unit, matriz_), 10);
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_movements WHERE sale_id = " + std::to_string(id)), 0);

  const auto first = confirm(id);
  ASSERT_EQ(first.status, 200) << first.body.dump();
  const auto second = confirm(id);
  ASSERT_EQ(second.status, 200) << second.body.dump();
  // The whole second answer must match, folio included, so the repeat neither moves stock nor
  // takes a folio.
  EXPECT_EQ(first.body, second.body);
  EXPECT_EQ(first.body["status"], "paid");
  const json dte = first.body["dte_emision"];
  EXPECT_EQ(dte["status"], "emitted");
  EXPECT_EQ(dte["environment"], "sandbox");
  EXPECT_TRUE(dte["folio"].is_number_integer());
  EXPECT_EQ(stock(unit, matriz_), 8);
  // 5000 − 1.25 × 1000 = 3750: a bulk quantity moves stock in thousandths of its unit.
  EXPECT_EQ(stock(bulk, matriz_), 3750);
  // One stock movement per line, and there are two lines.
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_movements WHERE sale_id = " + std::to_string(id)), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM sales WHERE dte_folio = " + dte["folio"].dump()), 1);
  // The next sale takes the next folio of the branch.
  const json next = created(sale_body(json::array({line(unit, 1)}), 2990));
  const auto next_paid = confirm(next["id"].get<std::int64_t>());
  EXPECT_EQ(next_paid.body["dte_emision"]["folio"].get<std::int64_t>(), dte["folio"].get<std::int64_t>() + 1);
  // The cash of both sales, once each, is in the drawer.
  const auto current = svc_.get("/api/cash/current?branch_id=" + std::to_string(matriz_), cashier_);
  EXPECT_EQ(current.body["stats"]["cash_sales_total"], 2 * 2990 + 1250 + 2990);
  EXPECT_EQ(current.body["stats"]["cash_sales_count"], 2);
  // An opening of 10000 plus 7230 and 2990 gives 20220, so the repeated confirmation added no
  // cash.
  EXPECT_EQ(current.body["stats"]["expected_amount"], 10000 + 2 * 2990 + 1250 + 2990);
  // A paid sale cannot be rejected.
  EXPECT_EQ(reject(id).status, 409);
}

// The cart is paid by transfer, so the rejection is checked on stock, folios and state without
// cash involved.
TEST_F(Checkout, RejectLeavesStockCashAndDocumentsUntouched) {
  open_register(matriz_);
  const auto p = product(4990, false, 5);
  const json sale = created(sale_body(json::array({line(p, 3)}), 0, {{"payments", json::array({json{
      {"method", "transfer"}, {"amount", 3 * 4990}, {"note", nullptr}}})}}));
  const auto id = sale["id"].get<std::int64_t>();
  // The branch's next folio of type 39, read before the rejection and compared after it.
  const auto folios = count("SELECT next_folio FROM dte_folio_ranges WHERE branch_id = " + std::to_string(matriz_) +
                            " AND dte_type = 39");
  const auto rejected = reject(id);
  ASSERT_EQ(rejected.status, 200) << rejected.body.dump();
  EXPECT_EQ(rejected.body["status"], "payment_rejected");
  EXPECT_TRUE(rejected.body["dte_emision"].is_null());
  // Rejecting again also answers 200, not a conflict.
  EXPECT_EQ(reject(id).status, 200);
  EXPECT_EQ(stock(p, matriz_), 5);
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_movements WHERE sale_id = " + std::to_string(id)), 0);
  EXPECT_EQ(count("SELECT next_folio FROM dte_folio_ranges WHERE branch_id = " + std::to_string(matriz_) +
                  " AND dte_type = 39"),
            folios);
  // Once rejected, a sale cannot be confirmed, and its stock stays at 5.
  const auto late = confirm(id);
  EXPECT_EQ(late.status, 409);
  EXPECT_EQ(late.body["detail"]["error_code"], "sale_not_pending");
  EXPECT_EQ(stock(p, matriz_), 5);
}

// Twelve pending sales confirmed at once from separate clients must each get a folio of their own.
TEST_F(Checkout, ConcurrentConfirmationsNeverShareAFolio) {
  open_register(matriz_);
  const auto p = product(1000, false, 1000);
  constexpr int kSales = 12;
  std::vector<std::int64_t> ids;
  // All sales are created before any thread starts, so sale_body's key counter is never touched
  // from two threads.
  for (int i = 0; i < kSales; ++i) ids.push_back(created(sale_body(json::array({line(p, 1)}), 1000))["id"]);
  std::vector<json> answers(kSales);
  std::vector<std::thread> threads;
  for (int i = 0; i < kSales; ++i) {
    threads.emplace_back([&, i] {
      // Each thread opens its own HTTP client for its request.
      auto cli = svc_.client();
      auto res = cli.Post("/api/sales/" + std::to_string(ids[static_cast<std::size_t>(i)]) + "/confirm-payment",
                          bearer(cashier_), "{}", "application/json");
      // Parsed with exceptions off: an unparsable body becomes a discarded value and a failed
      // request an empty json, and the object check below catches both.
      answers[static_cast<std::size_t>(i)] = res ? json::parse(res->body, nullptr, false) : json();
    });
  }
  for (auto& t : threads) t.join();
  std::set<std::int64_t> folios;
  for (const auto& a : answers) {
    ASSERT_TRUE(a.is_object() && a["dte_emision"].is_object()) << a.dump();
    EXPECT_EQ(a["dte_emision"]["status"], "emitted");
    folios.insert(a["dte_emision"]["folio"].get<std::int64_t>());
  }
  // The set drops duplicates, so twelve distinct folios show that no two sales shared one.
  EXPECT_EQ(folios.size(), static_cast<std::size_t>(kSales));
  EXPECT_EQ(stock(p, matriz_), 1000 - kSales);
}

// Writers queue in the service instead of sleeping in SQLite's busy handler: many cashiers
// charging at the same moment all get their sale, each recorded once.
TEST_F(Checkout, ManySalesCreatedAtOnceAllSucceedEachExactlyOnce) {
  open_register(matriz_);
  const auto p = product(1500, false, 10'000);
  constexpr int kThreads = 32;
  std::vector<json> bodies;
  // 32 bodies, each with its own key, built before the threads so the key counter is not raced.
  for (int i = 0; i < kThreads; ++i) bodies.push_back(sale_body(json::array({line(p, 1)}), 1500));
  // Preallocated so each thread writes only its own index; -1 marks a request that got no
  // response.
  std::vector<int> statuses(kThreads, 0);
  std::vector<json> answers(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      const auto at = static_cast<std::size_t>(i);
      auto cli = svc_.client();
      auto res = cli.Post("/api/sales", bearer(cashier_), bodies[at].dump(), "application/json");
      statuses[at] = res ? res->status : -1;
      answers[at] = res ? json::parse(res->body, nullptr, false) : json();
    });
  }
  for (auto& t : threads) t.join();
  std::set<std::int64_t> ids;
  for (int i = 0; i < kThreads; ++i) {
    const auto at = static_cast<std::size_t>(i);
    ASSERT_EQ(statuses[at], 201) << answers[at].dump();
    ids.insert(answers[at]["id"].get<std::int64_t>());
  }
  EXPECT_EQ(ids.size(), static_cast<std::size_t>(kThreads));
  // Each key is stored once, and the product has exactly one item and one payment per sale, so no
  // write was repeated into a duplicate.
  for (const json& body : bodies) {
    EXPECT_EQ(db_->scalar("SELECT COUNT(*) FROM idempotency_keys WHERE key = ?", body["idempotency_key"].get<std::string>()), 1);
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM sale_items WHERE product_id = " + std::to_string(p)), kThreads);
  EXPECT_EQ(count("SELECT COUNT(*) FROM sale_payments WHERE sale_id IN (SELECT sale_id FROM sale_items WHERE product_id = " +
                  std::to_string(p) + ")"),
            kThreads);
}

// Only the owner, in a shop that allows skipping and has documents enabled, may create a sale
// without a receipt; every other combination is refused with 403 and stores no sale.
TEST_F(Checkout, SkippingTheReceiptIsTheOwnersOnlyWhenTheShopAllowsItAndIssuesDocuments) {
  open_register(matriz_);
  const auto p = product(3000);
  const json skip{{"skip_dte", true}, {"skip_dte_reason", "  Venta interna  "}};
  // Who creates the sale, the two settings applied first, and the status expected.
  struct Case {
    const char* who;
    bool allow_skip;
    bool dte_enabled;
    int status;
  };
  const std::vector<Case> cases{
      {"cashier", false, true, 403}, {"cashier", true, true, 403}, {"owner", false, true, 403},
      {"owner", true, false, 403},   {"cashier", true, false, 403}, {"owner", true, true, 201},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.who) + (c.allow_skip ? " allowed" : "") + (c.dte_enabled ? " dte" : ""));
    set_settings(json{{"allow_skip_dte", c.allow_skip}, {"dte_enabled", c.dte_enabled}}.dump());
    const auto before = count("SELECT COUNT(*) FROM sales");
    const auto answer = create(sale_body(json::array({line(p, 1)}), 3000, skip),
                               std::string(c.who) == "owner" ? owner_ : cashier_);
    ASSERT_EQ(answer.status, c.status) << answer.body.dump();
    if (c.status == 403) {
      ASSERT_TRUE(answer.body["detail"].is_string()) << answer.body.dump();
      // This refusal's detail is a plain string that mentions sin boleta, not the object with an
      // error_code that other refusals give.
      EXPECT_NE(answer.body["detail"].get<std::string>().find("sin boleta"), std::string::npos);
      EXPECT_EQ(count("SELECT COUNT(*) FROM sales"), before);
      continue;
    }
    // The reason is stored trimmed.
    EXPECT_EQ(answer.body["skip_dte_reason"], "Venta interna");
    const auto paid = confirm(answer.body["id"].get<std::int64_t>(), owner_);
    EXPECT_EQ(paid.body["status"], "paid");
    // A sale created without a receipt is confirmed with no document at all.
    EXPECT_TRUE(paid.body["dte_emision"].is_null());
  }
  // Not skipping needs nobody's permission.
  set_settings(R"({"allow_skip_dte": false, "dte_enabled": true})");
  EXPECT_EQ(create(sale_body(json::array({line(p, 1)}), 3000, {{"skip_dte", false}})).status, 201);
}

// The simulated SII is told to fail one emission. The sale is still paid and its stock moved, the
// failure comes back with SII's message and no folio, and the next sale emits normally.
TEST_F(Checkout, FailedEmissionLeavesTheSalePaidWithTheSiisMessage) {
  open_register(matriz_);
  const auto p = product(3000, false, 10);
  fail_next_emissions(*db_, 1, "SII fuera de servicio");
  const json a = created(sale_body(json::array({line(p, 1)}), 3000));
  const auto failed = confirm(a["id"].get<std::int64_t>());
  EXPECT_EQ(failed.body["status"], "paid");
  EXPECT_EQ(failed.body["dte_emision"]["status"], "failed");
  EXPECT_EQ(failed.body["dte_emision"]["error_message"], "SII fuera de servicio");
  EXPECT_TRUE(failed.body["dte_emision"]["folio"].is_null());
  EXPECT_EQ(stock(p, matriz_), 9);
  const json b = created(sale_body(json::array({line(p, 1)}), 3000));
  EXPECT_EQ(confirm(b["id"].get<std::int64_t>()).body["dte_emision"]["status"], "emitted");
}

// Stock is checked in the branch a line takes it from: Casa Matriz by default, or stock_branch_id
// when a line gives one.
TEST_F(Checkout, StockIsCheckedWhereItLeavesFromUnlessSoldWithoutStock) {
  open_register(matriz_);
  const auto p = product(1990, false, 2);
  // Stock that ran out since the catalogue was read: the counter asks the seller about it.
  EXPECT_EQ(create(sale_body(json::array({line(p, 3)}), 3 * 1990)).status, 409);
  // From the warehouse, which has none.
  EXPECT_EQ(create(sale_body(json::array({line(p, 1, {{"stock_branch_id", bodega_}})}), 1990)).status, 409);
  // Bodega gets 4 so that three can leave from there, while Casa Matriz keeps its 2.
  db_->run("INSERT INTO product_stock (product_id, branch_id, quantity) VALUES (?, ?, 4)", p, bodega_);
  const json from_bodega = created(sale_body(json::array({line(p, 3, {{"stock_branch_id", bodega_}})}), 3 * 1990));
  ASSERT_EQ(confirm(from_bodega["id"].get<std::int64_t>()).status, 200);
  EXPECT_EQ(stock(p, bodega_), 1);
  EXPECT_EQ(stock(p, matriz_), 2);
  // Confirmed by the seller: sold, and noted for a recount.
  const json over = created(sale_body(json::array({line(p, 5, {{"sell_without_stock", true}})}), 5 * 1990));
  EXPECT_TRUE(over["items"][0]["sell_without_stock"].get<bool>());
  ASSERT_EQ(confirm(over["id"].get<std::int64_t>()).status, 200);
  EXPECT_EQ(stock(p, matriz_), -3);
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_movements WHERE sold_without_stock = 1 AND product_id = " + std::to_string(p)),
            1);
}

// A second company registered through the API supplies a foreign token, branch and user. Each
// reach across companies is answered 404, except a foreign seller, which is refused with 422.
TEST_F(Checkout, EveryIdMustBeTheCallersCompanys) {
  open_register(matriz_);
  const auto p = product(1000);
  const auto other = svc_.post("/api/auth/register", json{{"company_name", "Otra Tienda"},
                                                          {"company_rut", format_rut(12345678)},
                                                          {"full_name", "Olga Tapia"},
                                                          {"email", "otra@tienda.cl"},
                                                          {"password", "Otra2026!"},
                                                          {"accepted_terms", true}});
  ASSERT_EQ(other.status, 201) << other.body.dump();
  const std::string stranger = other.body["access_token"];
  // Taken as the newest branch row, the one of the company just registered.
  const auto other_branch = *db_->scalar("SELECT MAX(id) FROM branches");
  const json mine = created(sale_body(json::array({line(p, 1)}), 1000));
  const std::string id = std::to_string(mine["id"].get<std::int64_t>());
  EXPECT_EQ(svc_.post("/api/sales/" + id + "/confirm-payment", json::object(), stranger).status, 404);
  EXPECT_EQ(svc_.post("/api/sales/" + id + "/reject-payment", json::object(), stranger).status, 404);
  EXPECT_EQ(svc_.get("/api/sales/" + id, stranger).status, 404);
  // Even reading another company's drawer is 404, so its ids look absent rather than forbidden.
  EXPECT_EQ(svc_.get("/api/cash/current?branch_id=" + std::to_string(matriz_), stranger).status, 404);
  // The stranger's cart of our product, or our cart in their branch.
  EXPECT_EQ(svc_.post("/api/sales", sale_body(json::array({line(p, 1)}), 1000, {{"branch_id", other_branch}}), cashier_).status,
            404);
  // A warehouse sells to nobody, not even to an owner, who works in every branch.
  EXPECT_EQ(create(sale_body(json::array({line(p, 1)}), 1000, {{"branch_id", bodega_}}), owner_).status, 422);
  // The newest user row, the one of the company just registered, offered as the seller.
  const auto stranger_seller = *db_->scalar("SELECT MAX(id) FROM users");
  EXPECT_EQ(create(sale_body(json::array({line(p, 1)}), 1000, {{"seller_id", stranger_seller}})).status, 422);
  // Uses svc_.post directly, because create would put the cashier's token in place of an empty
  // one.
  EXPECT_EQ(svc_.post("/api/sales", sale_body(json::array({line(p, 1)}), 1000), "").status, 401);
}

// With 100 points worth 1000 and one point earned per 1000 spent, 300 of the customer's 350 points
// take 3000 off the 12500 price.
TEST_F(Checkout, PointsAreHeldAtCreationGivenBackOnRejectionAndEarnedOnPayment) {
  open_register(matriz_);
  set_settings(R"({"points_enabled": true, "points_reward_threshold": 100, "points_reward_value": 1000, "points_earn_clp_per_point": 1000})");
  db_->run("INSERT INTO customers (company_id, name, points_balance, created_at) VALUES (1, 'Ana Pérez', 350, '')");
  const auto customer = db_->last_insert_id();
  const auto balance = [&] { return *db_->scalar("SELECT points_balance FROM customers WHERE id = ?", customer); };
  const auto p = product(12500);
  const json extra{{"customer_id", customer}, {"points_redeem", 300}};
  // More points than the customer has, or rewards that are not whole, are refused.
  EXPECT_EQ(create(sale_body(json::array({line(p, 1)}), 12500 - 4000, {{"customer_id", customer}, {"points_redeem", 400}})).status, 422);
  EXPECT_EQ(create(sale_body(json::array({line(p, 1)}), 12500 - 1500, {{"customer_id", customer}, {"points_redeem", 150}})).status, 422);
  const json held = created(sale_body(json::array({line(p, 1)}), 12500 - 3000, extra));
  // The points are held at creation: 350 − 300 = 50.
  EXPECT_EQ(balance(), 50);
  ASSERT_EQ(reject(held["id"].get<std::int64_t>()).status, 200);
  // The rejection gives the 300 back.
  EXPECT_EQ(balance(), 350);
  const json paid = created(sale_body(json::array({line(p, 1)}), 12500 - 3000, extra));
  const auto confirmed = confirm(paid["id"].get<std::int64_t>());
  // Earned on the 9500 actually charged: 9500 / 1000 gives 9, and the remainder is dropped.
  EXPECT_EQ(confirmed.body["points_earned"], 9);
  EXPECT_EQ(balance(), 50 + 9);
  const auto found = svc_.get("/api/customers/" + std::to_string(customer), cashier_);
  EXPECT_EQ(found.body["purchase_count"], 1);
  EXPECT_EQ(found.body["points_balance"], 59);
}

// An invoice needs the buyer's company fields, and a RUT with a wrong check digit is refused even
// on a receipt.
TEST_F(Checkout, InvoicesNeedTheCompanysDataAndCarryIt) {
  open_register(matriz_);
  const auto p = product(11900);
  const json items = json::array({line(p, 1)});
  // An invoice with only a RUT: no name, business line, address or commune.
  EXPECT_EQ(create(sale_body(items, 11900, {{"document_type", "factura"}, {"customer_rut", "76.543.210-3"}})).status, 422);
  // A receipt with a RUT whose check digit is refused; the same number with digit 5 is accepted
  // below.
  EXPECT_EQ(create(sale_body(items, 11900, {{"customer_rut", "12.345.678-9"}})).status, 422);
  const json factura = created(sale_body(items, 11900,
                                         {{"document_type", "factura"},
                                          {"customer_rut", "12345678-5"},
                                          {"customer_name", " Comercial Andes SpA "},
                                          {"customer_giro", "Ferretería"},
                                          {"customer_address", "Los Aromos 55"},
                                          {"customer_comuna", "Ñuñoa"}}));
  // The RUT is stored formatted and the name trimmed.
  EXPECT_EQ(factura["customer_rut"], "12.345.678-5");
  EXPECT_EQ(factura["customer_name"], "Comercial Andes SpA");
  const auto paid = confirm(factura["id"].get<std::int64_t>());
  EXPECT_EQ(paid.body["dte_emision"]["document_type"], 33);
  EXPECT_EQ(paid.body["dte_emision"]["status"], "emitted");
  // 11900 splits into 10000 net and 1900 IVA at 19%.
  EXPECT_EQ(paid.body["subtotal_net"], 10000);
  EXPECT_EQ(paid.body["tax_amount"], 1900);
}

// A line pending delivery needs a pickup branch or a shipping address to match its delivery
// method.
TEST_F(Checkout, PendingDeliveryNeedsWhereItGoes) {
  open_register(matriz_);
  const auto p = product(5000);
  const json pending = json::array({line(p, 1, {{"delivery_status", "pending"}, {"delivery_notes", "  talla M  "}})});
  EXPECT_EQ(create(sale_body(pending, 5000, {{"delivery_method", "pickup"}})).status, 422);
  EXPECT_EQ(create(sale_body(pending, 5000, {{"delivery_method", "shipping"}})).status, 422);
  const json pickup = created(sale_body(pending, 5000, {{"delivery_method", "pickup"}, {"pickup_branch_id", centro_}}));
  EXPECT_EQ(pickup["pickup_branch_id"], centro_);
  // Delivery notes are stored trimmed.
  EXPECT_EQ(pickup["items"][0]["delivery_notes"], "talla M");
  const json shipping =
      created(sale_body(pending, 5000, {{"delivery_method", "shipping"}, {"shipping_address", "Calle 1, Maipú"}}));
  // The shipping cost comes from the service, because the body sends it as null.
  EXPECT_EQ(shipping["shipping_cost"], 4990);
  // The shipping cost is paid on delivery: not part of the charge.
  EXPECT_EQ(shipping["total"], 5000);
}

// Customers are stored normalized, are found by name, RUT, phone or email however these are typed,
// and a RUT can be registered only once.
TEST_F(Checkout, CustomersAreFoundHoweverTheyAreTypedAndRegisteredOnce) {
  const auto made = svc_.post("/api/customers",
                              json{{"full_name", "  José Núñez  "}, {"rut", "12345678-5"}, {"phone", "+56987654321"},
                                   {"email", "Jose.Nunez@Correo.cl"}, {"birthday", "1990-03-14"},
                                   {"custom_fields", {{"talla", "M"}, {"color", ""}}}, {"opt_in_marketing", true},
                                   {"consent_source", "pos"}, {"attended_by_user_id", nullptr}},
                              cashier_);
  ASSERT_EQ(made.status, 201) << made.body.dump();
  // The name is trimmed, the RUT formatted, and a custom field with an empty value dropped.
  EXPECT_EQ(made.body["full_name"], "José Núñez");
  EXPECT_EQ(made.body["rut"], "12.345.678-5");
  EXPECT_EQ(made.body["purchase_count"], 0);
  EXPECT_EQ(made.body["points_balance"], 0);
  EXPECT_EQ(made.body["custom_fields"], (json{{"talla", "M"}}));
  const auto id = made.body["id"];

  // Name fragments in any case and with or without accents, the RUT with or without dots, dash or
  // check digit, part of the phone, and the start of the email each find this customer first.
  for (const char* q : {"jose nunez", "NÚÑEZ", "núñ", "12.345.678-5", "123456785", "12345678", "987654", "jose.nunez@"}) {
    const auto found = svc_.get(std::string("/api/customers/search?q=") + httplib::detail::encode_query_param(q) + "&limit=8",
                                cashier_);
    ASSERT_EQ(found.status, 200) << q;
    ASSERT_FALSE(found.body.empty()) << q;
    EXPECT_EQ(found.body[0]["id"], id) << q;
  }
  const auto nothing = svc_.get("/api/customers/search?q=zzzz&limit=8", cashier_);
  EXPECT_TRUE(nothing.body.empty());
  // At least three customers match a, so the limit is what cuts the list to 3.
  const auto limited = svc_.get("/api/customers/search?q=a&limit=3", cashier_);
  EXPECT_EQ(limited.body.size(), 3u);

  // The same RUT typed with dots counts as a duplicate.
  const auto duplicate = svc_.post("/api/customers", json{{"full_name", "Otro"}, {"rut", "12.345.678-5"}}, cashier_);
  EXPECT_EQ(duplicate.status, 409);
  EXPECT_EQ(duplicate.body["detail"]["error_code"], "customer_rut_taken");
  // A wrong check digit, a blank name, a birthday not in year-month-day order and a malformed
  // email are each refused with 422.
  for (const json& bad : {json{{"full_name", "Ana"}, {"rut", "12.345.678-9"}}, json{{"full_name", "   "}},
                          json{{"full_name", "Ana"}, {"birthday", "14-03-1990"}},
                          json{{"full_name", "Ana"}, {"email", "no es correo"}}}) {
    EXPECT_EQ(svc_.post("/api/customers", bad, cashier_).status, 422) << bad.dump();
  }
  // Check digits K (typed in lower case) and 0.
  for (const char digit : {'K', '0'}) {
    // Counts up from 15000000 to the first body whose check digit is K, then to one whose digit is
    // 0, and types it unformatted, with K in lower case.
    std::uint32_t body = 15'000'000;
    while (rut_check_digit(body) != digit) ++body;
    const std::string typed = std::to_string(body) + (digit == 'K' ? "k" : "0");
    const auto made_k = svc_.post("/api/customers", json{{"full_name", "Dígito"}, {"rut", typed}}, cashier_);
    EXPECT_EQ(made_k.status, 201) << typed;
    // Stored exactly as format_rut writes the same body.
    EXPECT_EQ(made_k.body["rut"], format_rut(body));
  }
  // A null RUT is accepted and stored as null.
  const auto without = svc_.post("/api/customers", json{{"full_name", "Sin RUT"}, {"rut", nullptr}}, cashier_);
  EXPECT_EQ(without.status, 201);
  EXPECT_TRUE(without.body["rut"].is_null());
}

// The receipt's PDF exists only after payment, needs a token or a share link, and shows the sale's
// figures.
TEST_F(Checkout, ReceiptPdfAndItsPublicLink) {
  open_register(matriz_);
  const auto p = product(12990);
  const json sale = created(sale_body(json::array({line(p, 1)}), 12990));
  const std::string id = std::to_string(sale["id"].get<std::int64_t>());
  auto cli = svc_.client();
  // No document before the payment.
  EXPECT_EQ(cli.Get("/api/sales/" + id + "/dte/pdf", bearer(cashier_))->status, 404);
  ASSERT_EQ(confirm(sale["id"].get<std::int64_t>()).status, 200);
  const auto pdf = cli.Get("/api/sales/" + id + "/dte/pdf", bearer(cashier_));
  ASSERT_TRUE(pdf);
  ASSERT_EQ(pdf->status, 200);
  EXPECT_EQ(pdf->get_header_value("Content-Type"), "application/pdf");
  // rfind at position 0 checks that the body starts with the PDF header.
  EXPECT_EQ(pdf->body.rfind("%PDF-", 0), 0u);
  EXPECT_NE(pdf->get_header_value("Content-Disposition").find("boleta-"), std::string::npos);
  EXPECT_EQ(cli.Get("/api/sales/" + id + "/dte/pdf")->status, 401);
  // What the customer reads: the shop, the document and its folio, the line, net, IVA and total.
  const json paid = svc_.get("/api/sales/" + id, cashier_).body;
  const std::string text = pdf_text(pdf->body);
  for (const std::string& shown : {std::string("(Tienda Demo)"), std::string("BOLETA ELECTR"),
                                   "(N\\260 " + paid["dte_emision"]["folio"].dump() + ")", std::string("(1 \\327 Producto de prueba"),
                                   std::string("($12.990)"), std::string("($10.916)"), std::string("($2.074)"),
                                   std::string("(IVA \\05019\\045\\051)")}) {
    EXPECT_NE(text.find(shown), std::string::npos) << shown;
  }
  // Another shop's owner gets nothing.
  const auto other = svc_.post("/api/auth/register", json{{"company_name", "Otra Tienda"},
                                                          {"company_rut", format_rut(12345678)},
                                                          {"full_name", "Olga Tapia"},
                                                          {"email", "otra@tienda.cl"},
                                                          {"password", "Otra2026!"},
                                                          {"accepted_terms", true}});
  ASSERT_EQ(other.status, 201);
  // Another company's owner gets 404 for both the PDF and a share link.
  EXPECT_EQ(cli.Get("/api/sales/" + id + "/dte/pdf", bearer(other.body["access_token"]))->status, 404);
  EXPECT_EQ(svc_.post("/api/sales/" + id + "/dte/share-link", json::object(), other.body["access_token"]).status, 404);

  const auto link = svc_.post("/api/sales/" + id + "/dte/share-link", json::object(), cashier_);
  ASSERT_EQ(link.status, 200) << link.body.dump();
  const std::string url = link.body["public_url"];
  // The public link must not carry the cashier's bearer token.
  EXPECT_EQ(url.find(cashier_), std::string::npos);
  // The path from /api/ onward is fetched with no token at all.
  const std::string path = url.substr(url.find("/api/"));
  const auto shared = cli.Get(path);
  ASSERT_TRUE(shared);
  EXPECT_EQ(shared->status, 200);
  EXPECT_EQ(shared->body.rfind("%PDF-", 0), 0u);
  // A token that was never issued gets 404.
  EXPECT_EQ(cli.Get("/api/public/dte/AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA.pdf")->status, 404);
  // The token is kept only as a hash.
  const std::string token = path.substr(path.rfind('/') + 1, 43);
  EXPECT_EQ(count("SELECT COUNT(*) FROM dte_share_links WHERE token_hash = '" + token + "'"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM dte_share_links"), 1);
}

// The SII hook route exists only when the service starts with test_hooks on; the plain service
// answers 404.
TEST(SiiTestHook, SteersTheSimulatedSiiOnlyWhenTestHooksAreOn) {
  {
    RunningService plain;
    EXPECT_EQ(plain.post("/api/test-hooks/sii", json{{"fail_next", 1}}).status, 404);
  }
  // The adjust callback sets test_hooks in the service's config.
  RunningService svc(ServiceOptions{.adjust = [](Config& c) { c.test_hooks = true; }});
  // Two failures with a chosen message are queued, so emit_document fails twice and then emits on
  // the third call.
  const auto set = svc.post("/api/test-hooks/sii", json{{"fail_next", 2}, {"error_message", "Sin conexión con el SII"}});
  ASSERT_EQ(set.status, 200) << set.body.dump();
  auto db = svc.open_db();
  const auto branch = *db->scalar("SELECT id FROM branches WHERE name = 'Casa Matriz'");
  for (int i = 0; i < 2; ++i) {
    // Emits directly on the database for company 1, Casa Matriz and type 39, with no sale
    // involved.
    const Emission e = emit_document(*db, 1, branch, 39);
    EXPECT_EQ(e.status, "failed");
    EXPECT_EQ(e.error_message, "Sin conexión con el SII");
  }
  EXPECT_EQ(emit_document(*db, 1, branch, 39).status, "emitted");
  // A fail_next that is not a number is refused with 422.
  EXPECT_EQ(svc.post("/api/test-hooks/sii", json{{"fail_next", "dos"}}).status, 422);
}

}  // namespace
}  // namespace quelmora::service::testing
