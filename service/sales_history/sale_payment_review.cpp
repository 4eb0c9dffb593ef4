/*
 * Carries out the owner's corrections to an existing sale, and the sale-and-branch check that
 * other per-sale actions rely on. Each correction first checks the role, validates the body before
 * opening a transaction, then reads the sale by id and company inside it. It answers with
 * load_sale's view, built before the commit so it shows the new state. reassignable_sellers lists
 * the candidates company-wide, and reassign_sale_seller narrows them to the sale's branch.
 */
#include "sales_history/sale_payment_review.hpp"

#include <fmt/format.h>

#include "common/clock.hpp"
#include "common/company_scope.hpp"
#include "selling/sale_record.hpp"

namespace quelmora::service {

namespace {

void require_owner(const AuthContext& caller, const char* what) {
  if (caller.role != "owner") throw text_error(403, fmt::format("Solo el dueño puede {}.", what));
}

// Strips spaces, tabs, CR and LF at both ends; a blank string becomes empty.
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx). Example: "ñandú" is 7 bytes
// but 5 characters.
std::size_t characters(const std::string& text) {
  std::size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

}  // namespace

void require_sale_for_caller(Db& db, const AuthContext& caller, std::int64_t sale_id) {
  // Filtering by company first makes another company's sale a plain 404, before any branch check.
  const auto branch = db.scalar("SELECT branch_id FROM sales WHERE id = ? AND company_id = ?", sale_id, caller.company_id);
  if (!branch) throw text_error(404, "La venta no existe.");
  CompanyScope(db, caller).require_branch_for_caller(*branch);
}

json reopen_sale_payment(Db& db, const AuthContext& caller, std::int64_t sale_id) {
  require_owner(caller, "reabrir una venta");
  Transaction tx(db);
  Stmt s = db.prepare("SELECT status, sale_number FROM sales WHERE id = ? AND company_id = ?");
  s.bind_all(sale_id, caller.company_id);
  if (!s.step()) throw text_error(404, "La venta no existe.");
  const std::string status = s.text_at(0);
  const std::int64_t number = s.int_at(1);
  s.reset();
  // A sale already waiting for payment is returned as it is, so repeating the reopen changes
  // nothing.
  if (status == "pending_payment") return load_sale(db, caller.company_id, sale_id);
  if (status != "payment_rejected") {
    throw coded_error(409, fmt::format("La venta #{} no tiene el pago rechazado: no hay nada que reabrir.", number),
                      "sale_not_rejected", status);
  }
  // Points the rejection gave back are held again, as when the sale was made.
  Stmt p = db.prepare("SELECT customer_id, points_redeemed FROM sales WHERE id = ?");
  p.bind_all(sale_id);
  // The row was found above in the same transaction.
  p.step();
  const auto customer = p.opt_int_at(0);
  const std::int64_t points = p.int_at(1);
  p.reset();
  if (customer && points > 0) {
    // MAX(0, …) keeps the balance from going negative. Example: balance 30 with 50 redeemed ends
    // at 0.
    db.run("UPDATE customers SET points_balance = MAX(0, points_balance - ?) WHERE id = ?", points, *customer);
  }
  // rejected_at is cleared so the sale no longer reads as rejected.
  db.run("UPDATE sales SET status = 'pending_payment', rejected_at = NULL WHERE id = ?", sale_id);
  json answer = load_sale(db, caller.company_id, sale_id);
  tx.commit();
  return answer;
}

json reassignable_sellers(Db& db, const AuthContext& caller) {
  require_owner(caller, "cambiar la vendedora de una venta");
  Stmt s = db.prepare(
      "SELECT id, full_name FROM users WHERE company_id = ? AND is_active = 1 AND is_platform_admin = 0 AND role IN ('owner', 'cashier') "
      "ORDER BY full_name COLLATE NOCASE, id");
  s.bind_all(caller.company_id);
  json list = json::array();
  while (s.step()) list.push_back(json{{"id", s.int_at(0)}, {"full_name", s.opt_text_at(1) ? json(s.text_at(1)) : json(nullptr)}});
  return list;
}

json reassign_sale_seller(Db& db, const AuthContext& caller, std::int64_t sale_id, const json& body) {
  require_owner(caller, "cambiar la vendedora de una venta");
  const json seller = body.value("seller_id", json());
  // Only a JSON integer is accepted, so "7" and 7.0 are refused.
  if (!seller.is_number_integer()) {
    throw field_errors({{json::array({"body", "seller_id"}), "Elige a quién pasa la venta."}});
  }
  std::optional<std::string> reason;
  const json reason_field = body.value("reason", json());
  // A blank string is stored as a null reason, like a missing one. The 500 limit counts
  // characters, not bytes.
  if (reason_field.is_string() && !trimmed(reason_field.get<std::string>()).empty()) {
    reason = trimmed(reason_field.get<std::string>());
    if (characters(*reason) > 500) {
      throw field_errors({{json::array({"body", "reason"}), "El motivo puede tener hasta 500 caracteres."}});
    }
  } else if (!reason_field.is_null() && !reason_field.is_string()) {
    throw field_errors({{json::array({"body", "reason"}), "El motivo debe ser texto."}});
  }
  Transaction tx(db);
  Stmt s = db.prepare("SELECT status, sale_number, branch_id, seller_user_id FROM sales WHERE id = ? AND company_id = ?");
  s.bind_all(sale_id, caller.company_id);
  if (!s.step()) throw text_error(404, "La venta no existe.");
  const std::string status = s.text_at(0);
  const std::int64_t number = s.int_at(1);
  const std::int64_t branch = s.int_at(2);
  const auto previous = s.opt_int_at(3);
  s.reset();
  if (status != "paid") {
    throw coded_error(409, fmt::format("La venta #{} no está pagada: no se puede cambiar su vendedora.", number),
                      "sale_not_paid", status);
  }
  const std::int64_t to = seller.get<std::int64_t>();
  // The target must sell in the sale's own branch, not only belong to the company.
  if (!CompanyScope(db, caller).is_branch_seller(to, branch)) {
    throw field_errors({{json::array({"body", "seller_id"}), "Esa persona no vende en la sucursal de esta venta."}});
  }
  // previous may be null, and an optional compares unequal to any value, so an unassigned sale
  // always gets the update and a history row. Choosing the same seller writes nothing but still
  // answers the sale.
  if (previous != to) {
    db.run("UPDATE sales SET seller_user_id = ? WHERE id = ?", to, sale_id);
    db.run(
        "INSERT INTO sale_seller_changes (sale_id, from_user_id, to_user_id, reason, changed_by_user_id, changed_at) "
        "VALUES (?, ?, ?, ?, ?, ?)",
        sale_id, previous, to, reason, caller.user_id, now_iso());
  }
  json answer = load_sale(db, caller.company_id, sale_id);
  tx.commit();
  return answer;
}

}  // namespace quelmora::service
