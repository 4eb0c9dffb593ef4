/*
 * Lays out the sale ticket through TicketWriter in a fixed order: shop header, sale number and tax
 * document, status, date and customer, one pair per item with detail lines, then totals, payments,
 * seller and footer. Rules separate the blocks. payment_label is also used for the payment lines
 * here.
 */
#include "printing/sale_ticket.hpp"

#include "common/money_text.hpp"
#include "selling/cart_pricing.hpp"

namespace quelmora::service::printing {

namespace {

std::string document_name(int type) {
  switch (type) {
    case 39: return "Boleta electrónica";
    case 41: return "Boleta exenta electrónica";
    case 33: return "Factura electrónica";
    case 61: return "Nota de crédito electrónica";
    case 56: return "Nota de débito electrónica";
    // Codes not listed print as "Documento tipo" followed by the number.
    default: return "Documento tipo " + std::to_string(type);
  }
}

std::string quantity_text(const TicketLine& line) {
  // Whole units print as a plain integer. A bulk quantity is in thousandths, so 1500 goes through
  // thousandths and gets its unit appended, such as " kg".
  if (!line.bulk) return std::to_string(line.quantity);
  return thousandths(line.quantity) + (line.unit.empty() ? "" : " " + line.unit);
}

}  // namespace

std::string payment_label(const std::string& method) {
  if (method == "cash") return "Efectivo";
  if (method == "card") return "Tarjeta";
  if (method == "transfer") return "Transferencia";
  if (method == "exchange_credit") return "Crédito por cambio";
  return method;
}

std::string sale_ticket_bytes(const TicketSale& sale, const TicketShop& shop, const TicketSettings& settings) {
  TicketWriter t(settings);
  t.shop_header(shop, sale.branch_name);

  // The sale.
  t.rule();
  t.bold(true);
  t.paragraph("Venta #" + std::to_string(sale.sale_number));
  t.bold(false);
  // The document line needs both folio and type; either one alone prints nothing.
  if (sale.document_folio && sale.document_type) {
    t.paragraph(document_name(*sale.document_type) + " N° " + std::to_string(*sale.document_folio));
  }
  if (sale.status == "cancelled") t.paragraph("VENTA ANULADA");
  if (sale.status == "pending_payment") t.paragraph("PAGO PENDIENTE");
  const std::string when = santiago_date_time(sale.created_at);
  // An empty date string leaves the line out.
  if (!when.empty()) t.paragraph(when);
  // The customer block appears only when a RUT is present. A missing name then shows a dash.
  if (!trimmed(sale.customer_rut).empty()) {
    t.paragraph("Cliente: " + (trimmed(sale.customer_name).empty() ? std::string("—") : trimmed(sale.customer_name)));
    t.paragraph("RUT: " + trimmed(sale.customer_rut));
  }

  // Lines.
  t.rule();
  // Starts from the sale-wide discount and adds each item's own, so the Descuento line covers both
  // kinds.
  std::int64_t discounts = sale.discount_total;
  for (const auto& item : sale.items) {
    t.pair(quantity_text(item) + "× " + item.description, pesos(item.line_total));
    if (item.bulk) {
      t.detail(pesos(item.unit_price) + (item.unit.empty() ? " c/u" : "/" + item.unit), "");
    } else if (item.quantity > 1) {
      t.detail(pesos(item.unit_price) + " c/u", "");
    }
    if (item.discount > 0) t.detail("Descuento", "-" + pesos(item.discount));
    discounts += item.discount;
  }

  // Totals.
  t.rule();
  std::int64_t credit = 0;
  for (const auto& p : sale.payments) {
    if (p.method == "exchange_credit") credit += p.amount;
  }
  // When exchange credit paid part of the sale, the ticket shows what was taken and the credit
  // instead of net and tax. Example: total 20000 with 5000 credit prints TOTAL 15000.
  if (credit > 0) {
    t.pair("Se lleva", pesos(sale.total));
    t.pair("Crédito por cambio", "-" + pesos(credit));
  } else {
    // If the sale did not record a net, it is derived from the total with net_of. Tax then falls
    // back to total minus that net.
    const std::int64_t net = sale.net.value_or(net_of(sale.total));
    t.pair("Neto", pesos(net));
    if (discounts > 0) t.pair("Descuento", "-" + pesos(discounts));
    t.pair("IVA (19%)", pesos(sale.tax.value_or(sale.total - net)));
  }
  t.bold(true);
  t.tall(true);
  t.pair("TOTAL", pesos(sale.total - credit));
  t.tall(false);
  t.bold(false);
  // Every payment is listed, including the exchange credit already subtracted above.
  for (const auto& p : sale.payments) t.pair(payment_label(p.method), pesos(p.amount));
  if (!trimmed(sale.seller_name).empty()) t.paragraph("Atendió: " + trimmed(sale.seller_name));

  // Footer.
  t.rule();
  t.align(Align::Center);
  const std::string footer = trimmed(settings.footer_text);
  // A blank footer setting prints the default thanks.
  t.paragraph(footer.empty() ? std::string("¡Gracias por su compra!") : footer);
  t.align(Align::Left);
  return t.finish();
}

}  // namespace quelmora::service::printing
