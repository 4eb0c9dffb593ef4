/*
 * Carries out the two phases of a sale. create_sale reads the request, runs the checks in a fixed
 * order, prices the cart, refuses changed prices and missing stock, checks the payments, then
 * stores the sale. confirm_sale_payment and reject_sale_payment each open a transaction, read the
 * sale's status within the company, and return the sale as it is when it already holds the target
 * status; otherwise they act only on pending_payment. Confirmation checks the voucher against the
 * card payments, moves stock, books cash, adds points, stores the voucher and may emit a tax
 * document, while rejection returns the redeemed points. Each answer is loaded before the commit.
 */
#include "selling/sale_checkout.hpp"

#include <fmt/format.h>

#include "cash/cash_sessions.hpp"
#include "common/checked_numbers.hpp"
#include "common/clock.hpp"
#include "common/company_settings.hpp"
#include "common/money_text.hpp"
#include "selling/cart_pricing.hpp"
#include "selling/sale_checks.hpp"
#include "selling/sale_conflicts.hpp"
#include "selling/sale_record.hpp"
#include "selling/sale_request.hpp"
#include "selling/sale_store.hpp"
#include "stock/stock_ledger.hpp"
#include "tax_documents/sii_simulation.hpp"

namespace quelmora::service {

namespace {

// The terminal's approval as the confirmation sends it, or null.
const json* read_voucher(const json& body) {
  // A missing or null pos_voucher means there is no voucher; any other value must be an object
  // whose status is exactly "approved", or the request fails with 422 on that field.
  const json* voucher = body.contains("pos_voucher") && !body["pos_voucher"].is_null() ? &body["pos_voucher"] : nullptr;
  if (voucher && (!voucher->is_object() || voucher->value("status", json()) != "approved")) {
    throw field_errors({{sale_field({"pos_voucher"}), "El comprobante de la maquinita no es un cobro aprobado."}});
  }
  // The amount must be a whole number from 0 to kMaxPesos; check_voucher_amount relies on this
  // when it dereferences the amount.
  if (voucher && !whole_number(voucher->value("amount", json()), 0, kMaxPesos)) {
    throw field_errors(
        {{sale_field({"pos_voucher", "amount"}), "El comprobante de la maquinita no dice un monto en pesos."}});
  }
  return voucher;
}

// The terminal charged the card share of this sale, or the voucher belongs to another charge.
void check_voucher_amount(const json& voucher, std::int64_t card_share) {
  const std::int64_t charged = *whole_number(voucher["amount"], 0, kMaxPesos);
  // The match must be exact. For example, card payments of 15000 pass with a voucher for 15000,
  // while a voucher for 14990 throws a message naming both amounts. When the sale has no card
  // share, only a voucher for 0 passes.
  if (charged == card_share) return;
  throw field_errors(
      {{sale_field({"pos_voucher", "amount"}),
        card_share == 0 ? fmt::format("Esta venta no tiene parte con tarjeta, pero la maquinita cobró {}. Revisa el "
                                      "voucher antes de confirmar.",
                                      pesos(charged))
                        : fmt::format("La maquinita cobró {} y la parte con tarjeta de esta venta es {}. Revisa el "
                                      "voucher antes de confirmar.",
                                      pesos(charged), pesos(card_share))}});
}

// Sums one method's payments stored for the sale, giving 0 when there are none.
std::int64_t payments_of(Db& db, std::int64_t sale_id, const char* method) {
  return db
      .scalar("SELECT COALESCE(SUM(amount), 0) FROM sale_payments WHERE sale_id = ? AND method = ?", sale_id, method)
      .value_or(0);
}

// Each tracked line leaves its stock branch once. A line the stock no longer covers (sold
// elsewhere since the sale was made) is still sold, since the customer paid, and is marked on
// the line and on its movement like one the seller confirmed, so a recount finds it.
void move_stock(Db& db, const AuthContext& auth, std::int64_t sale_id, std::int64_t branch_id) {
  // Only catalog lines of stock-tracked products are read. The first bound value fills the
  // COALESCE, so a line with no stock branch of its own leaves from the sale's branch.
  Stmt items = db.prepare(
      "SELECT i.id, i.product_id, i.quantity, COALESCE(i.stock_branch_id, ?), i.sell_without_stock FROM sale_items i "
      "JOIN products p ON p.id = i.product_id WHERE i.sale_id = ? AND i.item_type = 'catalog' AND p.track_stock = 1 "
      "ORDER BY i.id");
  items.bind_all(branch_id, sale_id);
  struct Move {
    std::int64_t item, product, quantity, branch;
    bool without_stock;
  };
  // All rows are collected and the statement reset before any write, so the updates and stock
  // changes never run while the select is still stepping.
  std::vector<Move> moves;
  while (items.step()) {
    moves.push_back({items.int_at(0), items.int_at(1), items.int_at(2), items.int_at(3), items.int_at(4) != 0});
  }
  items.reset();
  for (Move& m : moves) {
    // A line already marked to sell without stock is not rechecked. Otherwise free stock below the
    // line's quantity marks it now; for example, quantity 3 against 2 free marks the line and
    // still deducts 3.
    if (!m.without_stock && free_stock(db, m.product, m.branch) < m.quantity) {
      m.without_stock = true;
      db.run("UPDATE sale_items SET sell_without_stock = 1 WHERE id = ?", m.item);
    }
    StockChange change;
    change.company_id = auth.company_id;
    change.product_id = m.product;
    change.branch_id = m.branch;
    change.delta = -m.quantity;
    change.reason = stock_reason::kSale;
    change.user_id = auth.user_id;
    change.floor = StockFloor::None;  // paid for: it leaves the shelf whatever the count says
    change.sale_id = sale_id;
    change.sale_item_id = m.item;
    change.sold_without_stock = m.without_stock;
    apply_stock_change(db, change);
  }
}

}  // namespace

// The order matters: branch and permission checks come first, then the open drawer before any
// pricing, and price and stock conflicts are reported before the payments are compared with the
// new total.
json create_sale(Db& db, const AuthContext& auth, const json& company, const json& body) {
  SaleRequest request = read_sale_request(body);
  check_sale_request(db, auth, company, request);
  require_open_drawer(db, company, request.branch_id);
  const PricedCart cart = price_cart_lines(db, auth, company, body);
  check_lines_against_products(request, cart);
  // What changed while the cart was charged comes before the payments, which were typed for the
  // total the cart showed.
  refuse_changed_prices(request, cart);
  refuse_missing_stock(db, request, cart);
  check_payments_cover(request, cart.total);
  const std::int64_t sale_id = store_sale(db, auth, request, cart);
  return load_sale(db, auth.company_id, sale_id);
}

json confirm_sale_payment(Db& db, const AuthContext& auth, const json& company, std::int64_t sale_id,
                          const json& body) {
  // The voucher is validated before the transaction opens, so a malformed voucher fails without
  // reading the sale.
  const json* voucher = read_voucher(body);
  Transaction tx(db);
  Stmt s = db.prepare(
      "SELECT status, sale_number, branch_id, customer_id, total, skip_dte, document_type FROM sales "
      "WHERE id = ? AND company_id = ?");
  s.bind_all(sale_id, auth.company_id);
  // The lookup is scoped to the caller's company, so another company's sale id gets the same 404
  // as a missing one.
  if (!s.step()) throw text_error(404, "La venta no existe.");
  const std::string status = s.text_at(0);
  const std::int64_t number = s.int_at(1);
  const std::int64_t branch_id = s.int_at(2);
  const auto customer_id = s.opt_int_at(3);
  const std::int64_t total = s.int_at(4);
  const bool skip_dte = s.int_at(5) != 0;
  const std::string document_type = s.text_at(6);
  s.reset();
  // A repeated confirmation (a time-out, a second click) gets the paid sale, and nothing moves twice.
  if (status == "paid") return load_sale(db, auth.company_id, sale_id);
  // Any other status, such as payment_rejected, gets a 409 that carries the current status.
  if (status != "pending_payment") {
    throw coded_error(409, fmt::format("La venta #{} no está esperando pago: no se puede confirmar.", number),
                      "sale_not_pending", status);
  }
  // The voucher is compared with the card payments stored on the sale, not with the sale's total.
  if (voucher) check_voucher_amount(*voucher, payments_of(db, sale_id, "card"));
  const std::int64_t cash = payments_of(db, sale_id, "cash");
  // The cash share goes into the drawer open now; with none, nothing moves and the sale waits.
  if (cash > 0) require_open_drawer(db, company, branch_id);
  // The session may be empty when the company does not require an open drawer. Stock still moves,
  // no cash is booked and cash_session_id is stored as null.
  const auto session = open_cash_session_id(db, branch_id);
  const std::string now = now_iso();

  move_stock(db, auth, sale_id, branch_id);
  if (session && cash > 0) book_cash_sale(db, *session, cash);

  // Points are the total divided by the pesos per point, rounded down. For example, 25990 at 1000
  // per point earns 25. A per-point value of 0 or less earns nothing, and a sale without a
  // customer or with points off earns none.
  std::int64_t earned = 0;
  if (customer_id && setting_flag(company, "points_enabled", false)) {
    const std::int64_t per_point = setting_whole(company, "points_earn_clp_per_point", 1000);
    if (per_point > 0) earned = total / per_point;
    if (earned > 0) {
      db.run("UPDATE customers SET points_balance = points_balance + ? WHERE id = ?", earned, *customer_id);
    }
  }

  // The voucher is stored as its JSON text, or NULL when none was sent.
  db.run(
      "UPDATE sales SET status = 'paid', paid_at = ?, cash_session_id = ?, points_earned = ?, pos_voucher = ? "
      "WHERE id = ?",
      now, session, earned, voucher ? std::optional<std::string>(voucher->dump()) : std::nullopt, sale_id);
  if (voucher) {
    const json card_type = voucher->value("card_type", json());
    // Only "credit" or "debit" is recorded, on every card payment row of the sale; any other
    // card_type is ignored.
    if (card_type == "credit" || card_type == "debit") {
      db.run("UPDATE sale_payments SET card_type = ? WHERE sale_id = ? AND method = 'card'",
             card_type.get<std::string>(), sale_id);
    }
  }

  // A sale marked skip_dte, or a company without DTE, issues nothing. Otherwise the emission
  // result is stored whatever its status, and dte_emitted_at is set only when the status is
  // "emitted".
  if (!skip_dte && setting_flag(company, "dte_enabled", false)) {
    const int dte_type = dte_code_of(document_type);
    const Emission e = emit_document(db, auth.company_id, branch_id, dte_type);
    db.run(
        "UPDATE sales SET dte_type = ?, dte_status = ?, dte_folio = ?, dte_environment = ?, dte_error_message = ?, "
        "dte_emitted_at = ? WHERE id = ?",
        dte_type, e.status, e.folio, e.environment, e.error_message,
        e.status == "emitted" ? std::optional<std::string>(now) : std::nullopt, sale_id);
  }
  // The answer is read inside the transaction, so it shows every update above.
  json answer = load_sale(db, auth.company_id, sale_id);
  tx.commit();
  return answer;
}
json reject_sale_payment(Db& db, const AuthContext& auth, std::int64_t sale_id) {
  Transaction tx(db);
  Stmt s =
      db.prepare("SELECT status, sale_number, customer_id, points_redeemed FROM sales WHERE id = ? AND company_id = ?");
  s.bind_all(sale_id, auth.company_id);
  if (!s.step()) throw text_error(404, "La venta no existe.");
  const std::string status = s.text_at(0);
  const std::int64_t number = s.int_at(1);
  const auto customer_id = s.opt_int_at(2);
  const std::int64_t points = s.int_at(3);
  s.reset();
  if (status == "payment_rejected") return load_sale(db, auth.company_id, sale_id);
  // Only pending sales can be rejected. The message calls a paid sale "pagada" and any other
  // status "cancelada".
  if (status != "pending_payment") {
    throw coded_error(409,
                      fmt::format("La venta #{} ya está {}: no se puede rechazar su pago.", number,
                                  status == "paid" ? "pagada" : "cancelada"),
                      "sale_not_pending", status);
  }
  db.run("UPDATE sales SET status = 'payment_rejected', rejected_at = ? WHERE id = ?", now_iso(), sale_id);
  // Points the sale redeemed go back to the customer. No stock or cash is touched, since none
  // moved while the sale was pending.
  if (customer_id && points > 0) {
    db.run("UPDATE customers SET points_balance = points_balance + ? WHERE id = ?", points, *customer_id);
  }
  json answer = load_sale(db, auth.company_id, sale_id);
  tx.commit();
  return answer;
}

}  // namespace quelmora::service
