#include "printing/sale_ticket.hpp"

#include <algorithm>

#include "common/local_day.hpp"
#include "common/money_text.hpp"
#include "printing/cp850.hpp"
#include "printing/text_columns.hpp"
#include "selling/cart_pricing.hpp"

namespace quelmora::service::printing {

namespace {

std::string trimmed(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

std::string upper_ascii_and_spanish(std::string cp850) {
  for (char& c : cp850) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 'a' && b <= 'z') c = static_cast<char>(b - 32);
    // á é í ó ú ñ ü in code page 850 and their capitals.
    switch (b) {
      case 0xA0: c = static_cast<char>(0xB5); break;
      case 0x82: c = static_cast<char>(0x90); break;
      case 0xA1: c = static_cast<char>(0xD6); break;
      case 0xA2: c = static_cast<char>(0xE0); break;
      case 0xA3: c = static_cast<char>(0xE9); break;
      case 0xA4: c = static_cast<char>(0xA5); break;
      case 0x81: c = static_cast<char>(0x9A); break;
      default: break;
    }
  }
  return cp850;
}

// Writes UTF-8 text wrapped to the paper; every line of the text keeps its own lines.
void paragraph(EscPos& out, const std::string& utf8, int width) {
  std::stringstream lines(utf8);
  std::string one;
  while (std::getline(lines, one)) {
    for (const auto& l : wrap(to_cp850(trimmed(one)), width)) out.encoded_line(l);
  }
}

void pair(EscPos& out, const std::string& left, const std::string& right, int width) {
  for (const auto& l : left_right(to_cp850(left), to_cp850(right), width)) out.encoded_line(l);
}

// A detail under an item, indented by two columns.
void detail(EscPos& out, const std::string& left, const std::string& right, int width) {
  const auto lines = right.empty() ? wrap(to_cp850(left), width - 2) : left_right(to_cp850(left), to_cp850(right), width - 2);
  for (const auto& l : lines) out.encoded_line("  " + l);
}

std::string document_name(int type) {
  switch (type) {
    case 39: return "Boleta electrónica";
    case 41: return "Boleta exenta electrónica";
    case 33: return "Factura electrónica";
    case 61: return "Nota de crédito electrónica";
    case 56: return "Nota de débito electrónica";
    default: return "Documento tipo " + std::to_string(type);
  }
}

std::string quantity_text(const TicketLine& line) {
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

std::string santiago_date_time(const std::string& iso_utc) { return santiago_clock_text(iso_utc, "%d/%m/%Y %H:%M"); }

MonoImage scale_to_width(const MonoImage& picture, int width) {
  MonoImage out;
  if (picture.width <= 0 || picture.height <= 0 || width <= 0) return out;
  out.width = width;
  out.height = std::max(1, static_cast<int>(static_cast<long long>(picture.height) * width / picture.width));
  out.dots.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
  for (int y = 0; y < out.height; ++y) {
    const int sy = static_cast<int>(static_cast<long long>(y) * picture.height / out.height);
    for (int x = 0; x < out.width; ++x) {
      const int sx = static_cast<int>(static_cast<long long>(x) * picture.width / out.width);
      out.dots[static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) + x] = picture.at(sx, sy);
    }
  }
  return out;
}

std::string sale_ticket_bytes(const TicketSale& sale, const TicketShop& shop, const TicketSettings& settings) {
  const int width = std::clamp(settings.paper_width, 24, 64);
  EscPos out;
  out.start(effective_line_spacing(settings));

  // Header.
  out.align(Align::Center);
  if (shop.logo && shop.logo->width > 0) {
    const int logo_width = std::max(8, paper_dots(width) * std::clamp(settings.logo_scale, 30, 100) / 100);
    out.image(scale_to_width(*shop.logo, logo_width));
  }
  const std::string shown_name = trimmed(shop.display_name).empty() ? trimmed(shop.name) : trimmed(shop.display_name);
  if (settings.show_business_name && !shown_name.empty()) {
    out.bold(true);
    out.tall(true);
    for (const auto& l : wrap(upper_ascii_and_spanish(to_cp850(shown_name)), width)) out.encoded_line(l);
    out.tall(false);
    out.bold(false);
  }
  if (settings.show_giro && !trimmed(shop.giro).empty()) paragraph(out, shop.giro, width);
  paragraph(out, "RUT " + (trimmed(shop.rut).empty() ? std::string("—") : trimmed(shop.rut)), width);
  std::string place = trimmed(shop.address);
  if (!trimmed(shop.comuna).empty()) place += (place.empty() ? "" : ", ") + trimmed(shop.comuna);
  if (!place.empty()) paragraph(out, place, width);
  if (!trimmed(shop.phone).empty()) paragraph(out, "Tel: " + trimmed(shop.phone), width);
  if (!trimmed(sale.branch_name).empty()) paragraph(out, "Sucursal: " + trimmed(sale.branch_name), width);

  // The sale.
  out.align(Align::Left);
  out.encoded_line(rule('-', width));
  out.bold(true);
  paragraph(out, "Venta #" + std::to_string(sale.sale_number), width);
  out.bold(false);
  if (sale.document_folio && sale.document_type) {
    paragraph(out, document_name(*sale.document_type) + " N° " + std::to_string(*sale.document_folio), width);
  }
  if (sale.status == "cancelled") paragraph(out, "VENTA ANULADA", width);
  if (sale.status == "payment_rejected") paragraph(out, "PAGO RECHAZADO", width);
  if (sale.status == "pending_payment") paragraph(out, "PAGO PENDIENTE", width);
  const std::string when = santiago_date_time(sale.created_at);
  if (!when.empty()) paragraph(out, when, width);
  if (!trimmed(sale.customer_rut).empty()) {
    paragraph(out, "Cliente: " + (trimmed(sale.customer_name).empty() ? std::string("—") : trimmed(sale.customer_name)),
              width);
    paragraph(out, "RUT: " + trimmed(sale.customer_rut), width);
  }

  // Lines.
  out.encoded_line(rule('-', width));
  std::int64_t discounts = sale.discount_total;
  for (const auto& item : sale.items) {
    pair(out, quantity_text(item) + "× " + item.description, pesos(item.line_total), width);
    if (item.bulk) {
      detail(out, pesos(item.unit_price) + (item.unit.empty() ? " c/u" : "/" + item.unit), "", width);
    } else if (item.quantity > 1) {
      detail(out, pesos(item.unit_price) + " c/u", "", width);
    }
    if (item.discount > 0) detail(out, "Descuento", "-" + pesos(item.discount), width);
    discounts += item.discount;
  }

  // Totals.
  out.encoded_line(rule('-', width));
  std::int64_t credit = 0;
  for (const auto& p : sale.payments) {
    if (p.method == "exchange_credit") credit += p.amount;
  }
  if (credit > 0) {
    pair(out, "Se lleva", pesos(sale.total), width);
    pair(out, "Crédito por cambio", "-" + pesos(credit), width);
  } else {
    const std::int64_t net = sale.net.value_or(net_of(sale.total));
    pair(out, "Neto", pesos(net), width);
    if (discounts > 0) pair(out, "Descuento", "-" + pesos(discounts), width);
    pair(out, "IVA (19%)", pesos(sale.tax.value_or(sale.total - net)), width);
  }
  out.bold(true);
  out.tall(true);
  pair(out, "TOTAL", pesos(sale.total - credit), width);
  out.tall(false);
  out.bold(false);
  for (const auto& p : sale.payments) pair(out, payment_label(p.method), pesos(p.amount), width);
  if (!trimmed(sale.seller_name).empty()) paragraph(out, "Atendió: " + trimmed(sale.seller_name), width);

  // Footer.
  out.encoded_line(rule('-', width));
  out.align(Align::Center);
  const std::string footer = trimmed(settings.footer_text);
  paragraph(out, footer.empty() ? std::string("¡Gracias por su compra!") : footer, width);
  out.align(Align::Left);
  out.feed(settings.bottom_feed);
  out.cut();
  return out.bytes();
}

}  // namespace quelmora::service::printing
