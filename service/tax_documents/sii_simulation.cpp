/*
 * Simulates the SII issuing a tax document, with no network involved. The single sii_simulation
 * row can force the next emissions to fail. Otherwise the document takes the next folio of its
 * branch's earliest open range for that type, and the range's counter is advanced. add_folio_range
 * creates ranges, and fail_next_emissions arms the forced failures.
 */
#include "tax_documents/sii_simulation.hpp"

#include "common/clock.hpp"

namespace quelmora::service {

namespace {
constexpr const char* kDefaultFailure = "El SII no respondió a tiempo. La boleta quedó pendiente de emisión.";
}  // namespace

Emission emit_document(Db& db, std::int64_t company_id, std::int64_t branch_id, int dte_type) {
  Emission emission;
  {
    Stmt s = db.prepare("SELECT fail_next, fail_message FROM sii_simulation WHERE id = 1");
    // Each forced failure uses up one from fail_next. A NULL or empty message falls back to
    // kDefaultFailure.
    if (s.step() && s.int_at(0) > 0) {
      const std::string message = s.opt_text_at(1).value_or("");
      db.run("UPDATE sii_simulation SET fail_next = fail_next - 1 WHERE id = 1");
      emission.status = "failed";
      emission.error_message = message.empty() ? kDefaultFailure : message;
      return emission;
    }
  }
  std::optional<std::int64_t> range;
  std::int64_t folio = 0;
  {
    Stmt s = db.prepare(
        "SELECT id, next_folio FROM dte_folio_ranges WHERE company_id = ? AND branch_id = ? AND dte_type = ? "
        "AND next_folio <= folio_to ORDER BY folio_from, id LIMIT 1");
    s.bind_all(company_id, branch_id, dte_type);
    if (s.step()) {
      range = s.int_at(0);
      folio = s.int_at(1);
    }
  }
  if (!range) {
    emission.status = "failed";
    emission.error_message =
        dte_type == 33   ? "No quedan folios de factura en esta sucursal. Carga un nuevo CAF."
        : dte_type == 61 ? "No quedan folios de nota de crédito en esta sucursal. Carga un nuevo CAF."
                         : "No quedan folios de boleta en esta sucursal. Carga un nuevo CAF.";
    return emission;
  }
  // The folio handed out is the value read before this increment. With next_folio 5, the document
  // gets 5 and the range moves to 6.
  db.run("UPDATE dte_folio_ranges SET next_folio = next_folio + 1 WHERE id = ?", *range);
  emission.status = "emitted";
  emission.folio = folio;
  return emission;
}

void fail_next_emissions(Db& db, std::int64_t count, const std::string& message) {
  // A negative count is stored as 0, which turns forced failures off. An empty message is stored
  // as NULL, so the default text applies.
  db.run("UPDATE sii_simulation SET fail_next = ?, fail_message = ? WHERE id = 1", count < 0 ? 0 : count,
         message.empty() ? std::optional<std::string>() : std::optional<std::string>(message));
}

void add_folio_range(Db& db, std::int64_t company_id, std::int64_t branch_id, int dte_type, std::int64_t from,
                     std::int64_t to) {
  // next_folio starts at from, so the first document of the range gets from.
  db.run(
      "INSERT INTO dte_folio_ranges (company_id, branch_id, dte_type, folio_from, folio_to, next_folio, created_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?)",
      company_id, branch_id, dte_type, from, to, from, now_iso());
}

}  // namespace quelmora::service
