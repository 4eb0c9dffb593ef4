/*
 * Voids a paid sale in one transaction. void_sale re-reads the sale and checks it with
 * check_void_possible. It then puts stock back, settles the cash, records card and transfer
 * refunds, reverses points, issues a credit note for whatever no earlier note credited, and only
 * then marks the sale cancelled. sale_to_void, needs_cash_movement and check_void_possible are
 * also usable on their own, so the same checks can run before a void is attempted. A sale that is
 * already cancelled answers with the refund stored by its first void.
 */
#include "sales_history/sale_void.hpp"

#include <fmt/format.h>

#include <vector>

#include "cash/cash_sessions.hpp"
#include "common/clock.hpp"
#include "common/company_scope.hpp"
#include "sales_history/credit_notes.hpp"
#include "selling/sale_record.hpp"
#include "stock/stock_ledger.hpp"

namespace quelmora::service {

namespace {

std::int64_t paid_by(Db& db, std::int64_t sale_id, const char* method) {
  // COALESCE turns "no payments of this method" into 0 rather than NULL.
  return db
      .scalar("SELECT COALESCE(SUM(amount), 0) FROM sale_payments WHERE sale_id = ? AND method = ?", sale_id, method)
      .value_or(0);
}

std::string branch_name(Db& db, std::int64_t branch_id) {
  Stmt s = db.prepare("SELECT name FROM branches WHERE id = ?");
  s.bind_all(branch_id);
  // Used only inside messages, so a missing branch falls back to generic wording.
  return s.step() ? s.text_at(0) : std::string("la sucursal");
}

// Every unit that left a shelf for this sale goes back to the same shelf: the sale's own
// movements say what moved, so lines sold without stock or not tracked are returned as they left.
void return_stock(Db& db, const AuthContext& caller, std::int64_t sale_id) {
  struct Moved {
    std::int64_t product, branch, quantity, item;
  };
  std::vector<Moved> moved;
  {
    Stmt s = db.prepare(
        "SELECT product_id, branch_id, quantity_change, sale_item_id FROM stock_movements "
        "WHERE sale_id = ? AND reason = ? AND sale_item_id IS NOT NULL ORDER BY id");
    // Only the sale's own movements tied to an item count. Movements written by a void (kSaleVoid)
    // are never picked up again.
    s.bind_all(sale_id, stock_reason::kSale);
    while (s.step()) moved.push_back({s.int_at(0), s.int_at(1), s.int_at(2), s.int_at(3)});
  }
  // The rows are collected first and the select is closed before apply_stock_change writes.
  for (const Moved& m : moved) {
    StockChange change;
    change.company_id = caller.company_id;
    change.product_id = m.product;
    change.branch_id = m.branch;
    // The sale's movement was negative, so negating it puts the units back. Example: −2 becomes +2
    // on the same product and branch.
    change.delta = -m.quantity;
    change.reason = stock_reason::kSaleVoid;
    change.user_id = caller.user_id;
    change.floor = StockFloor::None;
    change.sale_id = sale_id;
    change.sale_item_id = m.item;
    apply_stock_change(db, change);
  }
}

// Points redeemed come back to the customer; points the sale earned go away, never below zero.
void undo_points(Db& db, std::int64_t sale_id) {
  Stmt s = db.prepare("SELECT customer_id, points_redeemed, points_earned FROM sales WHERE id = ?");
  s.bind_all(sale_id);
  if (!s.step() || s.null_at(0)) return;
  const std::int64_t customer = s.int_at(0);
  // Redeemed minus earned. Example: 100 redeemed and 20 earned gives +80; 0 redeemed and 30 earned
  // gives −30, floored at zero by MAX.
  const std::int64_t change = s.int_at(1) - s.int_at(2);
  s.reset();
  if (change != 0) {
    db.run("UPDATE customers SET points_balance = MAX(0, points_balance + ?) WHERE id = ?", change, customer);
  }
}

// What the cash side of a void did. void_sale stores it on the sale, and void_answer reads it back
// from there.
struct CashRefund {
  std::optional<std::int64_t> movement_id;
  std::optional<std::int64_t> session_id;
  std::int64_t amount = 0;
};

// Three cases. If the sale's session is still open, the amount is recorded with no movement. If
// refund is true, a withdrawal goes into the currently open session, or a 409 is raised when none
// is open. If refund is false and the sale's session is closed, nothing happens and the amount
// stays 0. A sale_refunds row is written only when the amount is above 0.
CashRefund refund_cash(Db& db, const AuthContext& caller, const SaleToVoid& sale, bool refund) {
  CashRefund out;
  if (sale.cash_paid <= 0) return out;
  const auto open = open_cash_session_id(db, sale.branch_id);
  // True only when a session is open and it is the one the sale was paid into.
  if (open && sale.cash_session_id == open) {
    // Still in today's drawer: once cancelled the sale stops counting there, which is the refund.
    out.session_id = open;
    out.amount = sale.cash_paid;
  } else if (refund) {
    if (!open) {
      throw coded_error(409,
                        fmt::format("No hay caja abierta en {}. Abre la caja para devolver el efectivo, o cancela "
                                    "la venta sin devolución.",
                                    branch_name(db, sale.branch_id)),
                        "cash_session_required", "cash_session_required");
    }
    db.run(
        "INSERT INTO cash_movements (company_id, session_id, kind, amount, reason, destination, created_by_user_id, "
        "created_at, custody_status, sale_id) VALUES (?, ?, 'withdrawal', ?, ?, 'other', ?, ?, 'delivered', ?)",
        caller.company_id, *open, sale.cash_paid, fmt::format("Devolución de la venta #{}", sale.number),
        caller.user_id, now_iso(), sale.id);
    out.movement_id = db.last_insert_id();
    out.session_id = open;
    out.amount = sale.cash_paid;
  }
  if (out.amount > 0) {
    db.run(
        "INSERT INTO sale_refunds (sale_id, method, amount, cash_movement_id, created_by_user_id, created_at) "
        "VALUES (?, 'cash', ?, ?, ?, ?)",
        sale.id, out.amount, out.movement_id, caller.user_id, now_iso());
  }
  return out;
}

// Card and transfer charges are reversed outside the drawer; the service records what is owed back.
void record_other_refunds(Db& db, const AuthContext& caller, std::int64_t sale_id) {
  // Recorded whatever the refund flag says; a method with a zero total is skipped.
  for (const char* method : {"card", "transfer"}) {
    const std::int64_t amount = paid_by(db, sale_id, method);
    if (amount <= 0) continue;
    db.run(
        "INSERT INTO sale_refunds (sale_id, method, amount, created_by_user_id, created_at) VALUES (?, ?, ?, ?, ?)",
        sale_id, method, amount, caller.user_id, now_iso());
  }
}

}  // namespace

SaleToVoid sale_to_void(Db& db, const AuthContext& caller, std::int64_t sale_id) {
  Stmt s = db.prepare(
      "SELECT id, sale_number, branch_id, status, total, cash_session_id FROM sales WHERE id = ? AND company_id = ?");
  s.bind_all(sale_id, caller.company_id);
  if (!s.step()) throw text_error(404, "La venta no existe.");
  // cash_paid starts at 0 here and is filled from the payments after the branch check.
  SaleToVoid sale{s.int_at(0), s.int_at(1), s.int_at(2), s.text_at(3), s.int_at(4), 0, s.opt_int_at(5)};
  s.reset();
  CompanyScope(db, caller).require_branch_for_caller(sale.branch_id);
  sale.cash_paid = paid_by(db, sale.id, "cash");
  return sale;
}

// Mirrors refund_cash: a movement is needed only when cash is refunded while the sale's session is
// no longer the open one.
bool needs_cash_movement(Db& db, const SaleToVoid& sale, bool refund) {
  if (!refund || sale.cash_paid <= 0) return false;
  const auto open = open_cash_session_id(db, sale.branch_id);
  return !(open && sale.cash_session_id == open);
}

void check_void_possible(Db& db, const SaleToVoid& sale, bool refund) {
  if (sale.status == "cancelled") return;
  if (sale.status != "paid") {
    throw coded_error(409,
                      fmt::format("La venta #{} no está pagada: usa \"Cancelar venta (el pago no se cobró)\" en su "
                                  "lugar.",
                                  sale.number),
                      "sale_not_paid", sale.status);
  }
  // Lets a caller refuse before anything is written; refund_cash repeats the same test inside the
  // void.
  if (needs_cash_movement(db, sale, refund) && !open_cash_session_id(db, sale.branch_id)) {
    throw coded_error(409,
                      fmt::format("No hay caja abierta en {}. Abre la caja para devolver el efectivo, o cancela la "
                                  "venta sin devolución.",
                                  branch_name(db, sale.branch_id)),
                      "cash_session_required", "cash_session_required");
  }
}

json void_answer(Db& db, std::int64_t company_id, std::int64_t sale_id) {
  Stmt s = db.prepare("SELECT refund_movement_id, refund_session_id, refund_amount FROM sales WHERE id = ?");
  s.bind_all(sale_id);
  s.step();
  const auto movement = s.opt_int_at(0);
  const auto session = s.opt_int_at(1);
  // A null refund_amount answers 0.
  const std::int64_t amount = s.opt_int_at(2).value_or(0);
  s.reset();
  return json{{"sale", load_sale(db, company_id, sale_id)},
              {"refund_movement_id", movement ? json(*movement) : json(nullptr)},
              {"refund_session_id", session ? json(*session) : json(nullptr)},
              {"refund_amount", amount}};
}

json void_sale(Db& db, const AuthContext& caller, std::int64_t sale_id, bool refund,
               const OwnerAuthorization& allowed_by) {
  Transaction tx(db);
  // Read again under the write lock: a void that won the race already did everything.
  const SaleToVoid sale = sale_to_void(db, caller, sale_id);
  if (sale.status == "cancelled") return void_answer(db, caller.company_id, sale_id);
  check_void_possible(db, sale, refund);

  return_stock(db, caller, sale.id);
  const CashRefund cash = refund_cash(db, caller, sale, refund);
  record_other_refunds(db, caller, sale.id);
  undo_points(db, sale.id);
  const bool documented =
      db.scalar("SELECT 1 FROM sales WHERE id = ? AND dte_status = 'emitted'", sale.id).has_value();
  // A credit note is issued only for an emitted document, and only for the part not yet credited.
  // Example: total 10000 with a 3000 partial note issues 7000; if partial notes already covered
  // 10000, none is issued.
  if (documented) {
    const std::int64_t rest = sale.total - credited_so_far(db, sale.id);
    if (rest > 0) issue_void_credit_note(db, caller, sale.id, sale.branch_id, rest);
  }
  // status = 'paid' in the WHERE, together with the changes() check, makes a concurrent status
  // change throw before tx.commit() is reached.
  db.run(
      "UPDATE sales SET status = 'cancelled', cancelled_at = ?, cancelled_by_user_id = ?, "
      "cancel_authorized_by_user_id = ?, cancel_authorization_method = ?, refund_amount = ?, refund_movement_id = ?, "
      "refund_session_id = ? WHERE id = ? AND status = 'paid'",
      now_iso(), caller.user_id, allowed_by.authorized_by_user_id, allowed_by.method, cash.amount, cash.movement_id,
      cash.session_id, sale.id);
  if (db.changes() != 1) throw std::logic_error("sale changed during its void");
  // Built before the commit so the answer shows the cancelled sale and its stored refund.
  json answer = void_answer(db, caller.company_id, sale.id);
  tx.commit();
  return answer;
}

}  // namespace quelmora::service
