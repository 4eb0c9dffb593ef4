/*
 * Turns the API's JSON records into the plain structs the ticket layouts print: a sale, the shop
 * header, cash movements and closed cash sessions. Every reader is lenient: a missing key or one
 * of the wrong type gives an empty text, zero or nullopt, so a paper can be built from a partial
 * record. cash_close_paper_of reuses cash_movement_paper_of for each of the session's movements.
 */
#include "printing/ticket_source.hpp"

#include <algorithm>
#include <cmath>

#include "cash/money_locations.hpp"

namespace quelmora::service::printing {

namespace {
std::string text(const json& j, const char* key) {
  const auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}
// Accepts any number; a floating value is cast to an integer, dropping its fraction, rather than
// refused.
std::int64_t integer(const json& j, const char* key) {
  const auto it = j.find(key);
  return it != j.end() && it->is_number() ? it->get<std::int64_t>() : 0;
}
// Unlike integer, only an integer JSON value counts; a float and a missing key both give nullopt.
std::optional<std::int64_t> maybe_integer(const json& j, const char* key) {
  const auto it = j.find(key);
  return it != j.end() && it->is_number_integer() ? std::optional<std::int64_t>(it->get<std::int64_t>())
                                                  : std::nullopt;
}
}  // namespace

TicketSale ticket_sale_of(const json& sale) {
  TicketSale t;
  t.sale_number = integer(sale, "sale_number");
  t.status = text(sale, "status");
  t.created_at = text(sale, "created_at");
  t.branch_name = text(sale, "branch_name");
  t.seller_name = text(sale, "seller_name");
  t.customer_name = text(sale, "customer_name");
  t.customer_rut = text(sale, "customer_rut");
  t.total = integer(sale, "total");
  // The printed discount is the global discount plus the points discount.
  t.discount_total = integer(sale, "global_discount") + integer(sale, "points_discount");
  // Net and tax are taken only when carried as integers; otherwise they keep TicketSale's
  // defaults.
  if (const auto net = sale.find("subtotal_net"); net != sale.end() && net->is_number_integer()) t.net = net->get<std::int64_t>();
  if (const auto tax = sale.find("tax_amount"); tax != sale.end() && tax->is_number_integer()) t.tax = tax->get<std::int64_t>();
  for (const auto& item : sale.value("items", json::array())) {
    TicketLine line;
    line.description = text(item, "product_name");
    line.bulk = text(item, "sale_mode") == "bulk";
    line.unit = text(item, "sale_unit");
    const auto q = item.find("quantity");
    const double quantity = q != item.end() && q->is_number() ? q->get<double>() : 0;
    // The answer carries bulk quantities in the sale unit; the ticket counts thousandths.
    line.quantity = line.bulk ? std::llround(quantity * 1000) : std::llround(quantity);
    line.unit_price = integer(item, "unit_price");
    line.discount = integer(item, "discount");
    line.line_total = integer(item, "line_total");
    t.items.push_back(std::move(line));
  }
  for (const auto& p : sale.value("payments", json::array())) {
    t.payments.push_back(TicketPayment{text(p, "method"), integer(p, "amount")});
  }
  const auto dte = sale.find("dte_emision");
  // A tax document is shown only when its status is "emitted" and both folio and document type are
  // integers; otherwise those fields are left untouched.
  if (dte != sale.end() && dte->is_object() && text(*dte, "status") == "emitted") {
    const auto folio = dte->find("folio");
    const auto type = dte->find("document_type");
    if (folio != dte->end() && folio->is_number_integer() && type != dte->end() && type->is_number_integer()) {
      t.document_folio = folio->get<std::int64_t>();
      t.document_type = type->get<int>();
    }
  }
  return t;
}

TicketShop ticket_shop_of(const json& company) {
  TicketShop shop;
  shop.name = text(company, "name");
  shop.display_name = text(company, "display_name");
  shop.rut = text(company, "rut");
  shop.giro = text(company, "giro");
  shop.address = text(company, "address");
  shop.comuna = text(company, "comuna");
  shop.phone = text(company, "phone");
  return shop;
}

CashMovementPaper cash_movement_paper_of(const json& movement) {
  CashMovementPaper m;
  m.id = integer(movement, "id");
  m.kind = text(movement, "kind");
  m.amount = integer(movement, "amount");
  m.created_at = text(movement, "created_at");
  // A deposit is described by where the money came from, any other kind by its destination, and
  // the from or to label is picked to match.
  const bool in = m.kind == "deposit";
  const std::string key = text(movement, in ? "from_location" : "destination");
  if (const auto place = money_location(key)) {
    m.place_name = place->name;
    m.place_label = in ? place->from_label : place->to_label;
    m.person_role = place->person_role;
  } else {
    m.person_role = money_location("other")->person_role;
  }
  m.handed_to = text(movement, "handed_to");
  m.reason = text(movement, "reason");
  m.recorded_by = text(movement, "recorded_by_name");
  // Falls back to the creator's name when the recording name is missing or empty.
  if (m.recorded_by.empty()) m.recorded_by = text(movement, "created_by_name");
  // The envelope number matters while someone keeps the cash.
  const std::string custody = text(movement, "custody_status");
  if (custody == "stored" || custody == "pending_storage" || custody == "in_transit") {
    // Outside these custody states the folio is not read at all.
    m.folio = maybe_integer(movement, "folio");
  }
  return m;
}

CashClosePaper cash_close_paper_of(const json& session) {
  CashClosePaper c;
  c.session_id = integer(session, "id");
  c.branch_name = text(session, "branch_name");
  c.opened_at = text(session, "opened_at");
  c.opened_by = text(session, "opened_by_name");
  c.closed_at = text(session, "closed_at");
  c.closed_by = text(session, "closed_by_name");
  c.opening_amount = integer(session, "opening_amount");
  c.opening_expected = maybe_integer(session, "opening_expected");
  // Missing stats give an empty object, so every count and total below reads as zero.
  const json stats = session.value("stats", json::object());
  c.cash_sales_total = integer(stats, "cash_sales_total");
  c.cash_sales_count = integer(stats, "cash_sales_count");
  c.card_sales_total = integer(stats, "card_sales_total");
  c.card_sales_count = integer(stats, "card_sales_count");
  c.transfer_sales_total = integer(stats, "transfer_sales_total");
  c.transfer_sales_count = integer(stats, "transfer_sales_count");
  c.deposits_total = integer(stats, "deposits_total");
  c.withdrawals_total = integer(stats, "withdrawals_total");
  c.expected = integer(session, "closing_expected");
  c.declared = integer(session, "closing_declared");
  c.difference = integer(session, "closing_difference");
  c.tolerance = integer(session, "tolerance_amount");
  c.notes = text(session, "closing_notes");
  // Keys are face values as text, values are counts; counts that are not positive integers are
  // skipped and the rest sorted from the largest face down, so {"1000":3,"10000":2,"500":0} gives
  // (10000, 2) then (1000, 3).
  if (const auto d = session.find("closing_denominations"); d != session.end() && d->is_object()) {
    for (const auto& [key, count] : d->items()) {
      if (!count.is_number_integer() || count.get<std::int64_t>() <= 0) continue;
      c.denominations.emplace_back(std::stoll(key), count.get<std::int64_t>());
    }
    std::sort(c.denominations.begin(), c.denominations.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  }
  c.pos_check = text(session, "closing_pos_check");
  c.pos_terminal_total = maybe_integer(session, "closing_pos_terminal_total");
  c.pos_paper_total = maybe_integer(session, "closing_pos_declared_by_person");
  c.review_flag = session.value("review_flag", false);
  for (const auto& m : session.value("movements", json::array())) c.movements.push_back(cash_movement_paper_of(m));
  return c;
}

}  // namespace quelmora::service::printing
