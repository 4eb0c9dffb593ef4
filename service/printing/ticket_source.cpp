#include "printing/ticket_source.hpp"

#include <cmath>

namespace quelmora::service::printing {

namespace {
std::string text(const json& j, const char* key) {
  const auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}
std::int64_t integer(const json& j, const char* key) {
  const auto it = j.find(key);
  return it != j.end() && it->is_number() ? it->get<std::int64_t>() : 0;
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
  t.discount_total = integer(sale, "global_discount") + integer(sale, "points_discount");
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

}  // namespace quelmora::service::printing
