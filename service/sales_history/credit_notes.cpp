/*
 * Issues credit notes against sales that carry an emitted tax document. A cancelled sale gets one
 * cancellation note for whatever is still uncredited, created by issue_void_credit_note and
 * completed by retry_void_credit_note; a paid sale may get one other note, either a partial return
 * priced line by line or a correction of the total. Each path runs inside a database transaction,
 * loads the sale scoped to the caller's company and branch, asks emit_document for the document
 * and records the outcome with store_emission.
 */
#include "sales_history/credit_notes.hpp"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "common/clock.hpp"
#include "common/company_scope.hpp"
#include "common/money.hpp"
#include "selling/sale_record.hpp"
#include "tax_documents/sii_simulation.hpp"

namespace quelmora::service {

namespace {

constexpr std::size_t kReasonLimit = 200;

struct DocumentedSale {
  std::int64_t id = 0, number = 0, branch_id = 0, total = 0;
  std::string status;
  bool emitted = false;
};

// The sale must belong to the caller's company, else 404; the branch access check runs only after
// the statement is reset.
DocumentedSale documented_sale(Db& db, const AuthContext& caller, std::int64_t sale_id) {
  Stmt s = db.prepare(
      "SELECT id, sale_number, branch_id, total, status, dte_status = 'emitted' FROM sales "
      "WHERE id = ? AND company_id = ?");
  s.bind_all(sale_id, caller.company_id);
  if (!s.step()) throw text_error(404, "La venta no existe.");
  // The last column is the SQL comparison on dte_status, true only for an emitted document.
  DocumentedSale sale{s.int_at(0), s.int_at(1), s.int_at(2), s.int_at(3), s.text_at(4), s.int_at(5) != 0};
  s.reset();
  CompanyScope(db, caller).require_branch_for_caller(sale.branch_id);
  return sale;
}

// of_void selects the cancellation note, otherwise a note of any other kind; only the first
// matching row is used.
std::optional<CreditNoteResult> existing_note(Db& db, std::int64_t sale_id, bool of_void) {
  Stmt s = db.prepare(fmt::format("SELECT id, status, folio FROM credit_notes WHERE sale_id = ? AND kind {} "
                                  "'cancellation'",
                                  of_void ? "=" : "<>"));
  s.bind_all(sale_id);
  if (!s.step()) return std::nullopt;
  return CreditNoteResult{s.int_at(0), s.text_at(1), s.opt_int_at(2)};
}

void store_emission(Db& db, std::int64_t note_id, const Emission& e) {
  db.run(
      "UPDATE credit_notes SET status = ?, folio = ?, environment = ?, error_message = ?, emitted_at = ? WHERE id = ?",
      e.status, e.folio, e.environment, e.error_message,
      e.status == "emitted" ? std::optional<std::string>(now_iso()) : std::nullopt, note_id);
}

json note_answer(const CreditNoteResult& note, std::int64_t amount) {
  return json{{"id", note.id},
              {"status", note.status},
              {"folio", note.folio ? json(*note.folio) : json(nullptr)},
              {"amount", amount}};
}

std::string read_reason(const json& body) {
  const json reason = body.value("reason", json());
  if (!reason.is_string() || reason.get<std::string>().find_first_not_of(" \t\r\n") == std::string::npos) {
    throw field_errors({{json::array({"body", "reason"}), "Escribe el motivo de la nota de crédito."}});
  }
  std::string text = reason.get<std::string>();
  // Cut on a character boundary: a UTF-8 sequence is never split.
  std::size_t chars = 0, i = 0;
  for (; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && ++chars > kReasonLimit) break;
  }
  text.resize(i);
  return text;
}

// The credited amount of a partial return: each returned line's share, rounded once per line.
std::int64_t returned_amount(Db& db, std::int64_t sale_id, const json& items,
                             std::vector<std::array<std::int64_t, 3>>& lines) {
  if (!items.is_array() || items.empty()) {
    throw field_errors({{json::array({"body", "items"}), "Elige al menos un producto a devolver."}});
  }
  // Ids are checked against this map of the sale's effective line totals, so an id from another
  // sale gets the same refusal as a repeated or non-integer one.
  const std::map<std::int64_t, std::int64_t> effective = effective_line_totals(db, sale_id);
  std::set<std::int64_t> seen;
  std::int64_t total = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const json& item = items[i];
    const json id = item.is_object() ? item.value("sale_item_id", json()) : json();
    const json qty = item.is_object() ? item.value("return_quantity", json()) : json();
    auto bad = [&](const char* field, const char* text) {
      return field_errors({{json::array({"body", "items", i, field}), text}});
    };
    if (!id.is_number_integer() || !effective.count(id.get<std::int64_t>()) || !seen.insert(id.get<std::int64_t>()).second) {
      throw bad("sale_item_id", "Ese producto no es de esta venta.");
    }
    Stmt s = db.prepare("SELECT quantity, is_bulk FROM sale_items WHERE id = ?");
    s.bind_all(id.get<std::int64_t>());
    s.step();
    const std::int64_t sold = s.int_at(0);
    const bool bulk = s.int_at(1) != 0;
    s.reset();
    if (!qty.is_number() || !std::isfinite(qty.get<double>())) throw bad("return_quantity", "Indica cuánto se devolvió.");
    // Bulk quantities arrive in the sale unit and are compared in thousandths, as stored: 0.25
    // becomes 250. A value that is not a whole count after scaling, such as 1.5 units or 0.0004 of
    // a bulk unit, is refused, as are zero, negatives and more than was sold.
    const double asked = qty.get<double>() * (bulk ? 1000.0 : 1.0);
    const auto returned = static_cast<std::int64_t>(std::llround(asked));
    if (std::fabs(asked - static_cast<double>(returned)) > 1e-6 || returned <= 0 || returned > sold) {
      throw bad("return_quantity", "La cantidad devuelta debe ser mayor que 0 y no más de lo vendido.");
    }
    // Each entry of lines is {sale item id, returned quantity, credited amount}, later written as
    // the note's items.
    const std::int64_t credit = line_credit(effective.at(id.get<std::int64_t>()), returned, sold);
    lines.push_back({id.get<std::int64_t>(), returned, credit});
    total += credit;
  }
  return total;
}

}  // namespace

std::int64_t line_credit(std::int64_t effective, std::int64_t returned, std::int64_t sold) {
  if (returned <= 0) return 0;
  // A full return takes the whole effective total, so nothing is lost to rounding; a part takes
  // effective × returned ÷ sold through round_half_away, so 1 of 3 on 9000 gives 3000.
  if (returned >= sold) return effective;
  return round_half_away(effective * returned, sold);
}

// Sums every note of the sale whatever its kind or status; the cancellation retry subtracts this
// from the sale total.
std::int64_t credited_so_far(Db& db, std::int64_t sale_id) {
  return db.scalar("SELECT COALESCE(SUM(amount), 0) FROM credit_notes WHERE sale_id = ?", sale_id).value_or(0);
}

CreditNoteResult issue_void_credit_note(Db& db, const AuthContext& caller, std::int64_t sale_id,
                                        std::int64_t branch_id, std::int64_t amount) {
  // An existing cancellation note is returned as it stands, without emitting again.
  if (auto existing = existing_note(db, sale_id, true)) return *existing;
  const Emission e = emit_document(db, caller.company_id, branch_id, kCreditNoteType);
  // The row is stored even when emission failed, with that status, so retry_void_credit_note can
  // find it and emit later.
  db.run(
      "INSERT INTO credit_notes (company_id, sale_id, kind, reason, amount, status, created_by_user_id, created_at) "
      "VALUES (?, ?, 'cancellation', 'Anulación de la venta', ?, ?, ?, ?)",
      caller.company_id, sale_id, amount, e.status, caller.user_id, now_iso());
  const std::int64_t id = db.last_insert_id();
  store_emission(db, id, e);
  return CreditNoteResult{id, e.status, e.folio};
}

json emit_partial_credit_note(Db& db, const AuthContext& caller, std::int64_t sale_id, const json& body) {
  if (caller.role != "owner") throw text_error(403, "Solo el dueño puede emitir notas de crédito.");
  const std::string kind = body.value("kind", json()).is_string() ? body["kind"].get<std::string>() : "";
  if (kind != "partial_return" && kind != "amount_correction") {
    throw field_errors({{json::array({"body", "kind"}), "Elige si es una devolución parcial o una corrección."}});
  }
  const std::string reason = read_reason(body);
  Transaction tx(db);
  const DocumentedSale sale = documented_sale(db, caller, sale_id);
  // Only a paid sale with an emitted document qualifies; a cancelled sale goes through the
  // cancellation note instead.
  if (sale.status != "paid" || !sale.emitted) {
    throw coded_error(409,
                      fmt::format("La venta #{} no tiene una boleta emitida vigente: no lleva nota de crédito.",
                                  sale.number),
                      "sale_not_documented", sale.status);
  }
  // A sale takes at most one note besides its cancellation note, whatever its kind.
  if (auto existing = existing_note(db, sale.id, false)) {
    throw coded_error(409,
                      existing->folio ? fmt::format("Esta venta ya tiene una nota de crédito (folio {}).", *existing->folio)
                                      : std::string("Esta venta ya tiene una nota de crédito."),
                      "credit_note_exists", "credit_note_exists");
  }
  std::vector<std::array<std::int64_t, 3>> lines;
  std::int64_t amount = 0;
  if (kind == "partial_return") {
    amount = returned_amount(db, sale.id, body.value("items", json()), lines);
  } else {
    const json corrected = body.value("corrected_total", json());
    if (!corrected.is_number_integer() || corrected.get<std::int64_t>() < 0 ||
        corrected.get<std::int64_t>() >= sale.total) {
      throw field_errors({{json::array({"body", "corrected_total"}),
                           "El monto correcto debe ser menor que la boleta original."}});
    }
    // With a total of 10000 and corrected_total 7500, the note credits 2500; corrected_total must
    // be at least 0 and below the total.
    amount = sale.total - corrected.get<std::int64_t>();
  }
  if (amount <= 0) {
    throw field_errors({{json::array({"body", "items"}), "La nota de crédito debe ser por más de $0."}});
  }
  // Emission comes before any row is written, so a failure throws with nothing inserted in this
  // transaction.
  const Emission e = emit_document(db, caller.company_id, sale.branch_id, kCreditNoteType);
  if (e.status != "emitted") {
    // Nothing is kept: the owner tries again once the SII answers.
    throw coded_error(502, e.error_message.value_or("El SII no emitió la nota de crédito. Inténtalo de nuevo."),
                      "credit_note_failed", "credit_note_failed");
  }
  db.run(
      "INSERT INTO credit_notes (company_id, sale_id, kind, reason, amount, status, created_by_user_id, created_at) "
      "VALUES (?, ?, ?, ?, ?, 'emitted', ?, ?)",
      caller.company_id, sale.id, kind, reason, amount, caller.user_id, now_iso());
  const std::int64_t id = db.last_insert_id();
  store_emission(db, id, e);
  for (const auto& [item, quantity, credit] : lines) {
    db.run("INSERT INTO credit_note_items (credit_note_id, sale_item_id, quantity, amount) VALUES (?, ?, ?, ?)", id,
           item, quantity, credit);
  }
  tx.commit();
  return note_answer(CreditNoteResult{id, "emitted", e.folio}, amount);
}

json retry_void_credit_note(Db& db, const AuthContext& caller, std::int64_t sale_id) {
  if (caller.role != "owner") throw text_error(403, "Solo el dueño puede completar la nota de crédito.");
  Transaction tx(db);
  const DocumentedSale sale = documented_sale(db, caller, sale_id);
  if (sale.status != "cancelled" || !sale.emitted) {
    throw coded_error(409, fmt::format("La venta #{} no está cancelada con boleta emitida.", sale.number),
                      "sale_not_cancelled", sale.status);
  }
  auto note = existing_note(db, sale.id, true);
  std::int64_t amount = 0;
  if (!note) {
    // What earlier notes already credited is left out: a 10000 sale with a 2500 partial note gets
    // a cancellation note for 7500.
    amount = sale.total - credited_so_far(db, sale.id);
    if (amount <= 0) throw coded_error(409, "La venta ya quedó acreditada por completo.", "nothing_to_credit", "");
    note = issue_void_credit_note(db, caller, sale.id, sale.branch_id, amount);
  } else {
    // The amount comes from the stored row, so a retry credits what the note was first created
    // with.
    amount = db.scalar("SELECT amount FROM credit_notes WHERE id = ?", note->id).value_or(0);
    if (note->status != "emitted") {
      // Only a note not yet emitted asks for a new emission; an emitted note is just answered
      // again.
      const Emission e = emit_document(db, caller.company_id, sale.branch_id, kCreditNoteType);
      store_emission(db, note->id, e);
      note = CreditNoteResult{note->id, e.status, e.folio};
    }
  }
  // Committed before the status check, so a failed emission's status and message stay recorded for
  // the next retry while the caller still gets a 502.
  tx.commit();
  if (note->status != "emitted") {
    throw coded_error(502, "El SII no emitió la nota de crédito. Inténtalo de nuevo más tarde.", "credit_note_failed",
                      "credit_note_failed");
  }
  return note_answer(*note, amount);
}

}  // namespace quelmora::service
