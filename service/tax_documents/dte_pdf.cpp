/*
 * Renders a sale's receipt or invoice as an A4 PDF with libharu. render_dte_pdf reads the company
 * and sale JSON through text_of and writes it line by line through a Writer. The Writer keeps a
 * vertical cursor and starts a new page whenever a line would fall below the bottom margin. All
 * text passes through to_win_ansi before it reaches libharu, because the built-in Helvetica fonts
 * use WinAnsi. libharu errors are only collected by on_error during drawing, and bytes() turns the
 * first one into an exception when the document is saved.
 */
#include "tax_documents/dte_pdf.hpp"

#include <hpdf.h>

#include <map>
#include <memory>
#include <stdexcept>

#include <fmt/format.h>

#include "common/local_day.hpp"
#include "common/money_text.hpp"

namespace quelmora::service {

namespace {

// libharu's standard fonts speak WinAnsi (CP1252): Latin-1 letters map to themselves, a few
// typographic marks have codes of their own, anything else becomes "?".
std::string to_win_ansi(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    // Each pass reads one UTF-8 sequence into cp and advances i by its length. For example, "é" is
    // C3 A9, which gives cp 0xE9 and the single byte E9.
    const auto c = static_cast<unsigned char>(utf8[i]);
    std::uint32_t cp = 0;
    std::size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
      cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
      len = 2;
    } else if ((c & 0xF0) == 0xE0 && i + 2 < utf8.size()) {
      cp = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu) << 6) |
           (static_cast<unsigned char>(utf8[i + 2]) & 0x3Fu);
      len = 3;
    } else {
      // Four-byte sequences, truncated sequences and stray continuation bytes all become "?". A
      // four-byte lead skips its whole sequence.
      len = (c & 0xF8) == 0xF0 ? 4 : 1;
      cp = '?';
    }
    i += len;
    // ASCII and the Latin-1 range A0–FF are the same in WinAnsi. Code points 80–9F fall through to
    // the switch and end as "?".
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      out += static_cast<char>(cp);
      continue;
    }
    switch (cp) {
      case 0x20AC: out += '\x80'; break;  // €
      case 0x2026: out += '\x85'; break;  // …
      // These four cases are the curly single and double quotes.
      case 0x2018: out += '\x91'; break;
      case 0x2019: out += '\x92'; break;
      case 0x201C: out += '\x93'; break;
      case 0x201D: out += '\x94'; break;
      case 0x2022: out += '\x95'; break;  // •
      case 0x2013: out += '\x96'; break;  // –
      case 0x2014: out += '\x97'; break;  // —
      default: out += '?';
    }
  }
  return out;
}

std::string santiago_time(const std::string& iso) {
  const std::string local = santiago_clock_text(iso, "%d-%m-%Y %H:%M");
  // Falls back to the raw ISO text when the local conversion yields nothing.
  return local.empty() ? iso : local;
}

std::string text_of(const json& where, const char* key) {
  const auto it = where.find(key);
  if (it == where.end() || it->is_null()) return {};
  // A missing or null field gives empty text. A non-string is dumped as JSON, so a folio of 42
  // gives "42".
  return it->is_string() ? it->get<std::string>() : it->dump();
}

std::string quantity_text(const json& item) {
  const json& q = item["quantity"];
  // Any sale mode other than bulk prints the quantity exactly as its JSON holds it.
  if (item.value("sale_mode", "unit") != "bulk") return q.dump();
  std::string text = fmt::format("{:.3f}", q.get<double>());
  while (text.back() == '0' && text[text.size() - 3] != '.') text.pop_back();
  for (auto& c : text) {
    if (c == '.') c = ',';
  }
  return text + " " + text_of(item, "sale_unit");
}

void on_error(HPDF_STATUS error, HPDF_STATUS detail, void* user_data) {
  auto* failed = static_cast<std::pair<unsigned long, unsigned long>*>(user_data);
  // Only the first error is kept, because later ones usually follow from it.
  if (failed->first == 0) *failed = {error, detail};
}

class Writer {
 public:
  // failed_ is declared before pdf_, so it is already zeroed when HPDF_New receives its address.
  // Otherwise its initialiser could erase an error recorded during creation.
  Writer() : pdf_(HPDF_New(on_error, &failed_), HPDF_Free) {
    if (!pdf_) throw std::runtime_error("libharu could not start a document");
    HPDF_SetCompressionMode(pdf_.get(), HPDF_COMP_ALL);
    regular_ = HPDF_GetFont(pdf_.get(), "Helvetica", "WinAnsiEncoding");
    bold_ = HPDF_GetFont(pdf_.get(), "Helvetica-Bold", "WinAnsiEncoding");
    new_page();
  }

  void line(const std::string& text, float size = 10, bool bold = false, float x = kLeft) {
    // room runs before drawing, so a line that does not fit moves whole to the next page.
    room(size + 4);
    put(text, x, size, bold);
    y_ -= size + 4;
  }
  // Text at the left and an amount flush right on the same line.
  void row(const std::string& left, const std::string& right, float size = 10, bool bold = false) {
    room(size + 4);
    put(left, kLeft, size, bold);
    const std::string encoded = to_win_ansi(right);
    HPDF_Page_SetFontAndSize(page_, bold ? bold_ : regular_, size);
    // The width is measured on the encoded text with the font it will be drawn in, so the right
    // edge lands on kRight.
    const float width = HPDF_Page_TextWidth(page_, encoded.c_str());
    put(right, kRight - width, size, bold);
    y_ -= size + 4;
  }
  // gap only moves the cursor. The next line, row or rule checks for room.
  void gap(float points = 8) { y_ -= points; }
  void rule() {
    room(6);
    HPDF_Page_SetLineWidth(page_, 0.5f);
    HPDF_Page_MoveTo(page_, kLeft, y_ + 2);
    HPDF_Page_LineTo(page_, kRight, y_ + 2);
    HPDF_Page_Stroke(page_);
    y_ -= 6;
  }

  std::string bytes() {
    // A successful save still fails if any earlier drawing call reported an error.
    if (HPDF_SaveToStream(pdf_.get()) != HPDF_OK || failed_.first != 0) {
      throw std::runtime_error(fmt::format("libharu failed: error {:#x}", failed_.first));
    }
    HPDF_UINT32 size = HPDF_GetStreamSize(pdf_.get());
    std::string out(size, '\0');
    // ReadFromStream sets size to the bytes actually read, and the string is trimmed to match.
    HPDF_ReadFromStream(pdf_.get(), reinterpret_cast<HPDF_BYTE*>(out.data()), &size);
    out.resize(size);
    return out;
  }

 private:
  static constexpr float kLeft = 50;
  // With a 50-point margin on each side of A4's roughly 595-point width.
  static constexpr float kRight = 545;

  void new_page() {
    page_ = HPDF_AddPage(pdf_.get());
    HPDF_Page_SetSize(page_, HPDF_PAGE_SIZE_A4, HPDF_PAGE_PORTRAIT);
    // A4 in libharu is about 842 points tall, so the first line sits near 782.
    y_ = HPDF_Page_GetHeight(page_) - 60;
  }
  void room(float needed) {
    // 50 points is the bottom margin.
    if (y_ - needed < 50) new_page();
  }
  void put(const std::string& text, float x, float size, bool bold) {
    const std::string encoded = to_win_ansi(text);
    HPDF_Page_BeginText(page_);
    HPDF_Page_SetFontAndSize(page_, bold ? bold_ : regular_, size);
    HPDF_Page_TextOut(page_, x, y_, encoded.c_str());
    HPDF_Page_EndText(page_);
  }

  std::pair<unsigned long, unsigned long> failed_{0, 0};
  std::unique_ptr<std::remove_pointer_t<HPDF_Doc>, decltype(&HPDF_Free)> pdf_;
  HPDF_Font regular_ = nullptr;
  HPDF_Font bold_ = nullptr;
  HPDF_Page page_ = nullptr;
  float y_ = 0;
};

}  // namespace

std::string render_dte_pdf(const json& company, const json& sale) {
  Writer w;
  // The display name is the heading when set. The legal name is added underneath only when it
  // differs.
  const std::string shop = text_of(company, "display_name").empty() ? text_of(company, "name")
                                                                     : text_of(company, "display_name");
  const json& dte = sale["dte_emision"];
  const bool factura = sale.value("document_type", "boleta") == "factura";
  w.line(shop, 16, true);
  if (!text_of(company, "name").empty() && text_of(company, "name") != shop) w.line(text_of(company, "name"));
  w.line("RUT " + text_of(company, "rut"));
  if (!text_of(company, "giro").empty()) w.line("Giro: " + text_of(company, "giro"));
  std::string address = text_of(company, "address");
  if (!text_of(company, "comuna").empty()) address += (address.empty() ? "" : ", ") + text_of(company, "comuna");
  if (!address.empty()) w.line(address);
  w.line("Sucursal " + text_of(sale, "branch_name"));
  w.gap();
  w.line(factura ? "FACTURA ELECTRÓNICA" : "BOLETA ELECTRÓNICA", 14, true);
  w.line("N° " + text_of(dte, "folio"), 12, true);
  // Only sandbox emissions carry the test-document notice.
  if (text_of(dte, "environment") == "sandbox") w.line("Documento de pruebas (ambiente de certificación del SII)", 9);
  // The payment time is shown when present, otherwise the creation time.
  w.line("Fecha: " + santiago_time(text_of(sale, "paid_at").empty() ? text_of(sale, "created_at") : text_of(sale, "paid_at")));
  w.line("Venta #" + text_of(sale, "sale_number"));
  // The customer block appears only when a name or RUT is known. Giro and address are printed only
  // inside it.
  if (!text_of(sale, "customer_name").empty() || !text_of(sale, "customer_rut").empty()) {
    w.gap(4);
    if (!text_of(sale, "customer_name").empty()) w.line((factura ? "Razón social: " : "Cliente: ") + text_of(sale, "customer_name"));
    if (!text_of(sale, "customer_rut").empty()) w.line("RUT " + text_of(sale, "customer_rut"));
    if (!text_of(sale, "customer_giro").empty()) w.line("Giro: " + text_of(sale, "customer_giro"));
    std::string to = text_of(sale, "customer_address");
    if (!text_of(sale, "customer_comuna").empty()) to += (to.empty() ? "" : ", ") + text_of(sale, "customer_comuna");
    if (!to.empty()) w.line("Dirección: " + to);
  }
  w.gap();
  w.row("Detalle", "Total", 10, true);
  w.rule();
  for (const auto& item : sale["items"]) {
    std::string label = fmt::format("{} × {}", quantity_text(item), text_of(item, "product_name"));
    // The limit counts UTF-8 bytes, and "×" alone takes two of them.
    if (label.size() > 90) label = label.substr(0, 87) + "...";
    w.row(label, pesos(item["line_total"].get<std::int64_t>()));
    // A per-item discount is printed small, indented under its item, as a negative amount.
    if (item.value("discount", 0) > 0) w.line(fmt::format("Descuento {}", pesos(-item["discount"].get<std::int64_t>())), 8, false, 62);
  }
  w.rule();
  // The subtotal is shown only when a global discount has to be subtracted from it.
  if (sale.value("global_discount", 0) > 0) {
    w.row("Subtotal", pesos(sale["subtotal"].get<std::int64_t>()));
    w.row("Descuento", pesos(-sale["global_discount"].get<std::int64_t>()));
  }
  if (sale.value("points_discount", 0) > 0) w.row("Descuento por puntos", pesos(-sale["points_discount"].get<std::int64_t>()));
  w.row("Neto", pesos(sale["subtotal_net"].get<std::int64_t>()));
  w.row("IVA (19%)", pesos(sale["tax_amount"].get<std::int64_t>()));
  w.row("Total", pesos(sale["total"].get<std::int64_t>()), 12, true);
  w.gap();
  static const std::map<std::string, std::string> kMethods{
      {"cash", "Efectivo"}, {"card", "Tarjeta"}, {"transfer", "Transferencia"}, {"exchange_credit", "Crédito por cambio"}};
  for (const auto& p : sale["payments"]) {
    const auto label = kMethods.find(text_of(p, "method"));
    // Methods outside the table are printed under their stored name.
    w.row(label == kMethods.end() ? text_of(p, "method") : label->second, pesos(p["amount"].get<std::int64_t>()), 9);
  }
  return w.bytes();
}

}  // namespace quelmora::service
