/*
 * Builds the printer bytes for a cash-drawer close ticket and for a voucher of one cash movement.
 * Each function makes a TicketWriter from the settings, writes the shop header, a bold tall title,
 * rules and lines, then returns finish(). Text styles are toggled on and back off around the lines
 * they mark, so every bold(true) or tall(true) has a matching reset before later lines.
 */
#include "printing/cash_tickets.hpp"

#include <cstdlib>

#include "common/local_day.hpp"
#include "common/money_text.hpp"

namespace quelmora::service::printing {

namespace {

// A positive amount gets "+"; zero gets no sign and a negative keeps whatever pesos writes.
std::string signed_pesos(std::int64_t amount) { return amount > 0 ? "+" + pesos(amount) : pesos(amount); }

// Only exactly 1 takes the singular, so 0 prints "0 cobros".
std::string counted(std::int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Only an ASCII a–z first byte is raised, by subtracting 32; an accented first letter stays as is.
std::string capitalised(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 32);
  return text;
}

// A code not listed is printed as it came.
std::string pos_check_text(const std::string& check) {
  if (check == "ok") return "Calzó con la máquina";
  if (check == "diff") return "No calzó con la máquina";
  if (check == "manual") return "Total escrito del papel";
  if (check == "unverified") return "Sin comprobar";
  if (check == "no_device") return "Sin máquina de tarjetas";
  return check;
}

void title(TicketWriter& t, const std::string& text) {
  t.bold(true);
  t.tall(true);
  t.paragraph(text);
  t.tall(false);
  t.bold(false);
}

// The two empty paragraphs leave room for a handwritten signature. A name is printed under the
// line only when it is not blank.
void signature(TicketWriter& t, const std::string& who) {
  t.paragraph("");
  t.paragraph("");
  t.paragraph("Firma: ____________________");
  if (!trimmed(who).empty()) t.paragraph("       " + trimmed(who));
}

}  // namespace

std::string cash_close_ticket_bytes(const CashClosePaper& c, const TicketShop& shop, const TicketSettings& settings) {
  TicketWriter t(settings);
  t.shop_header(shop, c.branch_name);
  t.rule();
  title(t, "CIERRE DE CAJA");
  t.paragraph("Turno N° " + std::to_string(c.session_id));
  t.paragraph("Abrió: " + santiago_date_time(c.opened_at) + (c.opened_by.empty() ? "" : " · " + c.opened_by));
  t.paragraph("Cerró: " + santiago_date_time(c.closed_at) + (c.closed_by.empty() ? "" : " · " + c.closed_by));

  // The drawer: where the expected amount comes from, and the count.
  t.rule();
  t.pair("Inicial declarado", pesos(c.opening_amount));
  // The amount left by the previous shift is shown only when it differs from the declared opening.
  if (c.opening_expected && *c.opening_expected != c.opening_amount) {
    t.detail("Quedó al cerrar el turno anterior", pesos(*c.opening_expected));
  }
  t.pair("+ Ventas en efectivo (" + std::to_string(c.cash_sales_count) + ")", pesos(c.cash_sales_total));
  if (c.deposits_total > 0) t.pair("+ Entró efectivo", pesos(c.deposits_total));
  if (c.withdrawals_total > 0) t.pair("- Salió efectivo", pesos(c.withdrawals_total));
  t.bold(true);
  t.pair("Esperado", pesos(c.expected));
  t.pair("Contado", pesos(c.declared));
  t.bold(false);
  // For difference -1500 with tolerance 2000, this prints the signed amount, then "Faltaron" with
  // pesos(1500), marked as within tolerance because 1500 <= 2000.
  t.pair("Diferencia", c.difference == 0 ? std::string("Cuadrada") : signed_pesos(c.difference));
  if (c.difference != 0) {
    const std::string what = c.difference > 0 ? "Sobraron " : "Faltaron ";
    t.paragraph(what + pesos(std::llabs(c.difference)) +
                (std::llabs(c.difference) <= c.tolerance ? ", dentro de lo tolerado." : "."));
  }
  if (!trimmed(c.notes).empty()) t.paragraph("Motivo: " + trimmed(c.notes));
  if (!c.denominations.empty()) {
    t.paragraph("Conteo por billete");
    for (const auto& [value, count] : c.denominations) {
      // Each line shows value and count with their product; value 10000 and count 3 gives
      // pesos(30000).
      t.detail(pesos(value) + " ×" + std::to_string(count), pesos(value * count));
    }
  }

  // The sales of the shift, every method.
  t.rule();
  t.paragraph("Ventas del turno");
  t.pair("Efectivo (" + counted(c.cash_sales_count, "cobro", "cobros") + ")", pesos(c.cash_sales_total));
  t.pair("Tarjeta (" + counted(c.card_sales_count, "cobro", "cobros") + ")", pesos(c.card_sales_total));
  t.pair("Transferencia (" + counted(c.transfer_sales_count, "cobro", "cobros") + ")", pesos(c.transfer_sales_total));
  t.bold(true);
  // The shift total is the sum of the three method totals printed above.
  t.pair("Total del turno", pesos(c.cash_sales_total + c.card_sales_total + c.transfer_sales_total));
  t.bold(false);
  // The card block prints when any of the check code, terminal total or paper total is present;
  // with no code it reads "sin cuadre".
  if (!c.pos_check.empty() || c.pos_terminal_total || c.pos_paper_total) {
    t.paragraph("Tarjeta: " + (c.pos_check.empty() ? std::string("sin cuadre") : pos_check_text(c.pos_check)));
    if (c.pos_terminal_total) t.detail("Informó la máquina", pesos(*c.pos_terminal_total));
    if (c.pos_paper_total) t.detail("Escrito del papel", pesos(*c.pos_paper_total));
  }

  // Cash moved by hand.
  if (!c.movements.empty()) {
    t.rule();
    t.paragraph("Movimientos del turno (" + std::to_string(c.movements.size()) + ")");
    for (const auto& m : c.movements) {
      // Any kind other than "deposit" is printed as money going out.
      const bool in = m.kind == "deposit";
      t.pair(std::string(in ? "Entró" : "Salió") + " " + santiago_clock_text(m.created_at, "%H:%M"),
             in ? "+" + pesos(m.amount) : "-" + pesos(m.amount));
      std::string line = m.place_label;
      if (!trimmed(m.reason).empty()) line += (line.empty() ? "" : " · ") + trimmed(m.reason);
      if (!line.empty()) t.detail(line, "");
      if (!trimmed(m.handed_to).empty()) t.detail(capitalised(m.person_role) + " " + trimmed(m.handed_to), "");
    }
  }

  t.rule();
  // Printed just before the signature, after every section.
  if (c.review_flag) t.paragraph("Queda marcado para revisar.");
  signature(t, c.closed_by);
  return t.finish();
}

std::string cash_movement_voucher_bytes(const CashMovementPaper& m, std::int64_t session_id,
                                        const std::string& branch_name, const TicketShop& shop,
                                        const TicketSettings& settings) {
  // As on the close ticket, only "deposit" counts as incoming; every other kind prints as a
  // withdrawal.
  const bool in = m.kind == "deposit";
  TicketWriter t(settings);
  t.shop_header(shop, branch_name);
  t.rule();
  title(t, in ? "VOUCHER DE INGRESO" : "VOUCHER DE RETIRO");
  t.paragraph("Movimiento N° " + std::to_string(m.id) + " · Turno N° " + std::to_string(session_id));
  t.paragraph(santiago_date_time(m.created_at));
  t.rule();
  t.bold(true);
  t.tall(true);
  t.pair(in ? "Entró" : "Salió", pesos(m.amount));
  t.tall(false);
  t.bold(false);
  if (!m.place_name.empty()) t.paragraph(std::string(in ? "Origen: " : "Destino: ") + m.place_name);
  // The envelope number appears only when the movement has one.
  if (m.folio) t.paragraph("Sobre N°" + std::to_string(*m.folio));
  if (!trimmed(m.reason).empty()) t.paragraph("Motivo: " + trimmed(m.reason));
  if (!trimmed(m.handed_to).empty()) t.paragraph(capitalised(m.person_role) + ": " + trimmed(m.handed_to));
  if (!trimmed(m.recorded_by).empty()) t.paragraph("Registró: " + trimmed(m.recorded_by));
  t.rule();
  // The signature goes to the person cash was handed to, or to whoever recorded the movement when
  // nobody was named.
  signature(t, m.handed_to.empty() ? m.recorded_by : m.handed_to);
  return t.finish();
}

}  // namespace quelmora::service::printing
