// The printer-ready bytes as pure functions: the sale ticket, the width ruler and product labels,
// checked on small fixtures by reading the bytes back the way a printer would.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <regex>
#include <string>
#include <vector>

#include "printing/code128.hpp"
#include "printing/cp850.hpp"
#include "printing/label_layout.hpp"
#include "printing/label_output.hpp"
#include "printing/ruler.hpp"
#include "printing/sale_ticket.hpp"
#include "printing/text_columns.hpp"
#include "printing/ticket_source.hpp"
#include "support/receipt_printer.hpp"

namespace quelmora::service::printing {
namespace {

using nlohmann::json;

using testing::has_line;
using testing::Printed;
using testing::printed_contains;
using testing::run_printer;

// Names, address and comuna carry ñ and accented letters, so every header line exercises the
// code-page conversion.
TicketShop shop() {
  TicketShop s;
  s.name = "Comercial Piñén Limitada";
  s.display_name = "Almacén La Ñusta";
  s.rut = "76.543.217-K";
  s.giro = "Venta al por menor de artículos de ferretería y materiales de construcción";
  s.address = "Av. Pedro de Valdivia 1234";
  s.comuna = "Ñuñoa";
  s.phone = "+56 2 2345 6789";
  return s;
}

// Three lines: a name long enough to wrap, a bulk item, and an item with a discount.
TicketSale sale() {
  TicketSale s;
  s.sale_number = 1042;
  s.created_at = "2026-03-01T14:05:09Z";  // 11:05 in Santiago (summer time, UTC-3)
  s.branch_name = "Casa Matriz";
  s.seller_name = "Matías Fuentes";
  s.customer_name = "José Muñoz";
  s.customer_rut = "12.345.678-5";
  // The bulk quantity 1250 is in thousandths and prints as "1,25 kg". Its total, 1.25 × 2490 =
  // 3112.5, is given as 3113. The discounted line is 1990 − 500 = 1490.
  s.items = {
      {"Martillo carpintero mango de fibra de vidrio antideslizante 16 oz", 2, false, "", 12990, 0, 25980},
      {"Clavos corrientes 2\"", 1250, true, "kg", 2490, 0, 3113},
      {"Piña en conserva ¡oferta!", 1, false, "", 1990, 500, 1490},
  };
  // 25980 + 3113 + 1490 = 30583, the "$30.583" in the TOTAL line.
  s.total = 25980 + 3113 + 1490;
  // The card pays the remaining 10583, printed as "Tarjeta $10.583".
  s.payments = {{"cash", 20000}, {"card", s.total - 20000}};
  // Type 39 is printed as "Boleta electrónica" with the folio.
  s.document_type = 39;
  s.document_folio = 5501;
  return s;
}

// Defaults to 42 columns and sets a two-line footer; the tests change single fields from there.
TicketSettings settings(int width = 42) {
  TicketSettings t;
  t.paper_width = width;
  t.footer_text = "¿Dudas? Escríbenos.\nCambios con boleta";
  return t;
}

TEST(SaleTicket, EveryLineFitsThePaperAndAmountsStandAtTheRightEdge) {
  for (const int width : {32, 42}) {
    SCOPED_TRACE(width);
    // run_printer reads the bytes back into lines, cuts, pictures and command counts; zero unknown
    // commands means every command byte was recognised.
    const Printed p = run_printer(sale_ticket_bytes(sale(), shop(), settings(width)));
    EXPECT_EQ(p.unknown_commands, 0u);
    ASSERT_GT(p.lines.size(), 20u);
    for (const auto& line : p.lines) EXPECT_LE(line.size(), static_cast<std::size_t>(width)) << line;
    // The long item name breaks over lines; its amount closes the last of them, at the edge.
    const std::string total_text = to_cp850("$25.980");
    const auto amount_line = std::find_if(p.lines.begin(), p.lines.end(), [&](const std::string& l) {
      return l.size() >= total_text.size() && l.compare(l.size() - total_text.size(), total_text.size(), total_text) == 0;
    });
    ASSERT_NE(amount_line, p.lines.end());
    EXPECT_EQ(amount_line->size(), static_cast<std::size_t>(width));
    // "TOTAL" is 5 characters and "$30.583" is 7, so at 42 columns the gap is 42 − 12 = 30 spaces,
    // and at 32 columns it is 20.
    const std::string total_line = "TOTAL" + std::string(static_cast<std::size_t>(width) - 5 - 7, ' ') + "$30.583";
    EXPECT_TRUE(has_line(p, total_line)) << "no right-aligned total at " << width;
  }
  // The narrower paper takes more lines for the same sale.
  EXPECT_GT(run_printer(sale_ticket_bytes(sale(), shop(), settings(32))).lines.size(),
            run_printer(sale_ticket_bytes(sale(), shop(), settings(42))).lines.size());
}

TEST(SaleTicket, CarriesTheShopTheSaleItsLinesTotalsPaymentsAndDocument) {
  const Printed p = run_printer(sale_ticket_bytes(sale(), shop(), settings(42)));
  // The printer must be reset before any other command.
  EXPECT_TRUE(p.initialised_first);
  // The display name is printed in capitals.
  EXPECT_TRUE(has_line(p, "ALMACÉN LA ÑUSTA"));
  EXPECT_TRUE(has_line(p, "RUT 76.543.217-K"));
  EXPECT_TRUE(has_line(p, "Av. Pedro de Valdivia 1234, Ñuñoa"));
  EXPECT_TRUE(has_line(p, "Tel: +56 2 2345 6789"));
  EXPECT_TRUE(has_line(p, "Sucursal: Casa Matriz"));
  EXPECT_TRUE(has_line(p, "Venta #1042"));
  EXPECT_TRUE(has_line(p, "Boleta electrónica N° 5501"));
  EXPECT_TRUE(has_line(p, "01/03/2026 11:05"));
  EXPECT_TRUE(has_line(p, "Cliente: José Muñoz"));
  EXPECT_TRUE(has_line(p, "RUT: 12.345.678-5"));
  EXPECT_TRUE(printed_contains(p, "1,25 kg× Clavos corrientes 2\""));
  EXPECT_TRUE(printed_contains(p, "  $2.490/kg"));
  EXPECT_TRUE(printed_contains(p, "  $12.990 c/u"));
  EXPECT_TRUE(printed_contains(p, "  Descuento"));
  // 30583 / 1.19 = 25700.00…; IVA the rest.
  EXPECT_TRUE(printed_contains(p, "Neto")) << "net line";
  EXPECT_TRUE(has_line(p, "Neto" + std::string(42 - 4 - 7, ' ') + "$25.700"));
  EXPECT_TRUE(has_line(p, "IVA (19%)" + std::string(42 - 9 - 6, ' ') + "$4.883"));
  EXPECT_TRUE(has_line(p, "Descuento" + std::string(42 - 9 - 5, ' ') + "-$500"));
  EXPECT_TRUE(has_line(p, "Efectivo" + std::string(42 - 8 - 7, ' ') + "$20.000"));
  EXPECT_TRUE(has_line(p, "Tarjeta" + std::string(42 - 7 - 7, ' ') + "$10.583"));
  EXPECT_TRUE(has_line(p, "Atendió: Matías Fuentes"));
  // A code page is selected exactly once, with the value 2.
  EXPECT_EQ(p.code_pages, std::vector<int>{2});
}

// Part of the sale is paid with exchange credit instead of cash.
TEST(SaleTicket, ExchangeCreditShowsWhatIsTakenAndTheCreditInsteadOfNetAndTax) {
  TicketSale s = sale();
  s.payments = {{"exchange_credit", 10000}, {"cash", s.total - 10000}};
  const Printed p = run_printer(sale_ticket_bytes(s, shop(), settings(42)));
  EXPECT_TRUE(printed_contains(p, "Se lleva"));
  // "Crédito por cambio" is 18 characters and "-$10.000" is 8, so the gap is 16 spaces.
  EXPECT_TRUE(has_line(p, "Crédito por cambio" + std::string(42 - 18 - 8, ' ') + "-$10.000"));
  // 30583 − 10000 = 20583: the total printed is what is still owed after the credit.
  EXPECT_TRUE(has_line(p, "TOTAL" + std::string(42 - 5 - 7, ' ') + "$20.583"));
  EXPECT_FALSE(printed_contains(p, "IVA (19%)"));
}

TEST(SaleTicket, LineSpacingIsTheExplicitOneOrTheDensitysPreset) {
  struct Case {
    std::string density;
    int explicit_spacing;
    int expected;
  };
  // Each density with no explicit spacing gets its preset, and an unknown density gets 30; any
  // nonzero line_spacing wins over the preset. Expecting a one-element list also means the spacing
  // is set only once per ticket.
  for (const Case& c : std::vector<Case>{{"saving", 0, 24}, {"compact", 0, 28}, {"normal", 0, 34}, {"otra", 0, 30},
                                         {"saving", 40, 40}, {"normal", 24, 24}}) {
    TicketSettings t = settings();
    t.density = c.density;
    t.line_spacing = c.explicit_spacing;
    EXPECT_EQ(run_printer(sale_ticket_bytes(sale(), shop(), t)).line_spacings, std::vector<int>{c.expected})
        << c.density << " " << c.explicit_spacing;
  }
}

TEST(SaleTicket, FooterThenTheBottomFeedThenOneCut) {
  for (const int feed : {0, 4, 12}) {
    TicketSettings t = settings();
    t.bottom_feed = feed;
    const std::string bytes = sale_ticket_bytes(sale(), shop(), t);
    const Printed p = run_printer(bytes);
    EXPECT_EQ(p.cuts, 1);
    // The cut command is three bytes.
    const std::string cut = "\x1D\x56\x42";
    // The cut must sit in the last four bytes, with one byte after it.
    ASSERT_EQ(bytes.compare(bytes.size() - 4, 3, cut), 0) << "ends with the cut";
    // Each line of the footer text is its own line, before the feed.
    const std::string footer_end = to_cp850("Cambios con boleta") + "\n" + "\x1B" "a" + std::string(1, '\0') +
                                   std::string(static_cast<std::size_t>(feed), '\n') + cut;
    EXPECT_NE(bytes.find(footer_end), std::string::npos) << "feed " << feed;
    EXPECT_TRUE(has_line(p, "¿Dudas? Escríbenos."));
  }
  // Without a footer of its own, the ticket thanks the customer.
  TicketSettings t = settings();
  // A footer of spaces only counts as no footer.
  t.footer_text = "   ";
  EXPECT_TRUE(has_line(run_printer(sale_ticket_bytes(sale(), shop(), t)), "¡Gracias por su compra!"));
}

TEST(SaleTicket, SpanishTextIsWrittenInCodePage850NeverAsUtf8) {
  const std::string bytes = sale_ticket_bytes(sale(), shop(), settings());
  // Every byte at or above 0x80 must belong to the code page's letters and signs.
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x80) {
      EXPECT_TRUE(is_cp850_letter_or_sign(b)) << std::hex << static_cast<int>(b);
    }
  }
  // ñ Ñ ó ¿ ¡ í in their code page 850 places.
  for (const unsigned char b : {0xA4, 0xA5, 0xA2, 0xA8, 0xAD, 0xA1}) {
    EXPECT_NE(bytes.find(static_cast<char>(b)), std::string::npos) << std::hex << static_cast<int>(b);
  }
  // No UTF-8 lead byte for accented Latin letters may survive the conversion.
  EXPECT_EQ(bytes.find('\xC3'), std::string::npos) << "a UTF-8 lead byte reached the printer";
}

TEST(SaleTicket, BusinessNameAndGiroFollowTheirSwitches) {
  // All four combinations of the two switches; the RUT line prints in every one.
  for (const bool name : {true, false}) {
    for (const bool giro : {true, false}) {
      TicketSettings t = settings();
      t.show_business_name = name;
      t.show_giro = giro;
      const Printed p = run_printer(sale_ticket_bytes(sale(), shop(), t));
      EXPECT_EQ(has_line(p, "ALMACÉN LA ÑUSTA"), name);
      EXPECT_EQ(printed_contains(p, "Venta al por menor"), giro);
      EXPECT_TRUE(has_line(p, "RUT 76.543.217-K"));
    }
  }
  // Without a display name the legal name is shown.
  TicketShop s = shop();
  // An empty display name falls back to the legal name, also in capitals.
  s.display_name = "";
  EXPECT_TRUE(has_line(run_printer(sale_ticket_bytes(sale(), s, settings())), "COMERCIAL PIÑÉN LIMITADA"));
}

TEST(SaleTicket, TheLogoIsARasterPictureAtItsScaleOfThePaper) {
  MonoImage logo;
  logo.width = 100;
  logo.height = 50;
  logo.dots.assign(100 * 50, false);
  // A single full-width row at y = 25 in an otherwise blank 100 × 50 picture.
  for (int x = 0; x < 100; ++x) logo.dots[static_cast<std::size_t>(25 * 100 + x)] = true;  // a bar across
  TicketShop s = shop();
  s.logo = logo;
  for (const auto& [scale, width] : std::vector<std::pair<int, int>>{{100, 42}, {50, 42}, {30, 32}}) {
    TicketSettings t = settings(width);
    t.logo_scale = scale;
    const Printed p = run_printer(sale_ticket_bytes(sale(), s, t));
    ASSERT_EQ(p.pictures.size(), 1u);
    // Twelve dots per column, scaled by the percentage. At 42 columns and 100% that is 504 dots:
    // 63 bytes wide and 252 rows. At 50% it is 252 dots: (252 + 7) / 8 = 32 bytes and 126 rows. At
    // 32 columns and 30% it is 115 dots: 15 bytes and 57 rows. The height is half the width, as in
    // the 100 × 50 logo.
    const int dots = width * 12 * scale / 100;
    EXPECT_EQ(p.pictures[0].width_bytes, (dots + 7) / 8);
    EXPECT_EQ(p.pictures[0].height, dots / 2);
  }
  // A shop without a logo prints no picture.
  EXPECT_TRUE(run_printer(sale_ticket_bytes(sale(), shop(), settings())).pictures.empty());
}

TEST(SaleTicket, SameSaleSameBytes) {
  // Two renderings of the same inputs must match byte for byte.
  EXPECT_EQ(sale_ticket_bytes(sale(), shop(), settings()), sale_ticket_bytes(sale(), shop(), settings()));
}

TEST(SaleTicket, ReadsTheSaleAsTheServiceAnswersIt) {
  // Shaped like the service's answer for a sale, with null customer fields, two separate
  // discounts, and the document inside dte_emision.
  json answer = {
      {"sale_number", 7},
      {"status", "paid"},
      {"created_at", "2026-07-01T16:00:00Z"},
      {"branch_name", "Sucursal Centro"},
      {"seller_name", "Daniela Ortiz"},
      {"customer_rut", nullptr},
      {"customer_name", nullptr},
      {"total", 11990},
      {"global_discount", 1000},
      {"points_discount", 500},
      {"subtotal_net", 10075},
      {"tax_amount", 1915},
      {"items", {{{"product_name", "Queso mantecoso"}, {"quantity", 1.25}, {"sale_mode", "bulk"}, {"sale_unit", "kg"},
                  {"unit_price", 9592}, {"discount", 0}, {"line_total", 11990}}}},
      {"payments", {{{"method", "transfer"}, {"amount", 11990}, {"note", nullptr}}}},
      {"dte_emision", {{"status", "emitted"}, {"folio", 88}, {"document_type", 39}}},
  };
  TicketSale t = ticket_sale_of(answer);
  EXPECT_EQ(t.sale_number, 7);
  ASSERT_EQ(t.items.size(), 1u);
  EXPECT_TRUE(t.items[0].bulk);
  // 1.25 kg becomes 1250 thousandths.
  EXPECT_EQ(t.items[0].quantity, 1250);
  // The sum of global_discount (1000) and points_discount (500).
  EXPECT_EQ(t.discount_total, 1500);
  EXPECT_EQ(t.document_folio, 88);
  // A null RUT becomes an empty string, so no "Cliente:" line is printed.
  EXPECT_TRUE(t.customer_rut.empty());
  const Printed p = run_printer(sale_ticket_bytes(t, shop(), settings()));
  EXPECT_TRUE(printed_contains(p, "1,25 kg× Queso mantecoso"));
  EXPECT_TRUE(has_line(p, "01/07/2026 12:00"));  // winter time, UTC-4
  // The net and tax amounts come from subtotal_net and tax_amount in the answer.
  EXPECT_TRUE(has_line(p, "Neto" + std::string(42 - 4 - 7, ' ') + "$10.075"));
  EXPECT_TRUE(has_line(p, "IVA (19%)" + std::string(42 - 9 - 6, ' ') + "$1.915"));
  // "-$1.500" is 7 characters, which leaves a gap of 26 spaces at 42 columns.
  EXPECT_TRUE(has_line(p, "Descuento" + std::string(42 - 9 - 7, ' ') + "-$1.500"));
  EXPECT_TRUE(has_line(p, "Transferencia" + std::string(42 - 13 - 7, ' ') + "$11.990"));
  EXPECT_TRUE(has_line(p, "Boleta electrónica N° 88"));
  EXPECT_FALSE(printed_contains(p, "Cliente:"));

  // A document that failed, or is still on its way, prints no folio.
  answer["dte_emision"] = {{"status", "failed"}, {"folio", nullptr}, {"document_type", 39}};
  // With status "failed" or no dte_emision at all, document_folio tests false even though type 39
  // is still given.
  EXPECT_FALSE(ticket_sale_of(answer).document_folio);
  answer["dte_emision"] = nullptr;
  EXPECT_FALSE(ticket_sale_of(answer).document_folio);
}

TEST(WidthRuler, NumberedRowsAndABarPerUsualWidthAndTheConfiguredOne) {
  TicketSettings t;
  t.paper_width = 48;
  t.bottom_feed = 2;
  // Ruler bytes depend only on the settings; the bottom feed is set so the single cut can be
  // checked.
  const Printed p = run_printer(ticket_width_ruler_bytes(t));
  EXPECT_EQ(p.cuts, 1);
  // A 64-digit numbered row, as wide as the widest bar below.
  EXPECT_TRUE(has_line(p, "1234567890123456789012345678901234567890123456789012345678901234"));
  for (const int w : {32, 40, 42, 48, 59, 64}) {
    const std::string prefix = std::to_string(w) + " ";
    const auto bar = std::find_if(p.lines.begin(), p.lines.end(),
                                  [&](const std::string& l) { return l.rfind(prefix, 0) == 0 && l.back() == '|'; });
    ASSERT_NE(bar, p.lines.end()) << w;
    EXPECT_EQ(bar->size(), static_cast<std::size_t>(w));
  }
  // One bracket, 46 '=' and another bracket make 48 characters, the configured width.
  EXPECT_TRUE(has_line(p, "[" + std::string(46, '=') + "]"));
  EXPECT_TRUE(printed_contains(p, "Ancho configurado: 48"));
  // Its explanations fit the narrowest paper.
  for (const auto& l : p.lines) {
    // Only lines that contain a letter are held to 24 characters, so the wider digit rows and bars
    // are skipped.
    if (std::any_of(l.begin(), l.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); })) {
      EXPECT_LE(l.size(), 24u) << l;
    }
  }
}

TEST(Cp850, SpanishLettersSignsAndWhatThePageLacks) {
  EXPECT_EQ(to_cp850("áéíóúÁÉÍÓÚñÑüÜ¿¡°º"),
            "\xA0\x82\xA1\xA2\xA3\xB5\x90\xD6\xE0\xE9\xA4\xA5\x81\x9A\xA8\xAD\xF8\xA7");
  // Typographic quotes, dashes, ellipses and the euro sign are replaced by ASCII equivalents.
  EXPECT_EQ(to_cp850("“Hola” — ‘sí’… 10€"), "\"Hola\" - 's\xA1'... 10EUR");
  // A tab and a control character each become one space.
  EXPECT_EQ(to_cp850("a\tb\x01"), "a b ");
  // Each character the code page cannot hold becomes one '?'.
  EXPECT_EQ(to_cp850("日本"), "??");
  // A broken sequence never reaches the printer as raw bytes.
  for (const char c : to_cp850("x\xC3\xFF\xE2\x82 y")) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
}

TEST(TextColumns, WrapAndLeftRight) {
  // Words are kept whole where they fit in 8 columns.
  EXPECT_EQ(wrap("uno dos tres cuatro", 8), (std::vector<std::string>{"uno dos", "tres", "cuatro"}));
  // A word longer than the width is cut into 8-character pieces.
  EXPECT_EQ(wrap("supercalifragilistico", 8), (std::vector<std::string>{"supercal", "ifragili", "stico"}));
  // An empty text still gives one empty line.
  EXPECT_EQ(wrap("", 8), std::vector<std::string>{""});
  // 4 + 4 spaces + 4 = 12 columns.
  EXPECT_EQ(left_right("Neto", "$100", 12), std::vector<std::string>{"Neto    $100"});
  // The left text wraps, and the right text closes its last line if it fits: "largo" + " " +
  // "$1.000" is exactly 12.
  EXPECT_EQ(left_right("un nombre largo", "$1.000", 12),
            (std::vector<std::string>{"un nombre", "largo $1.000"}));
  // "un nombre", a space and "$1.000" would need 16 columns, so the amount gets a line of its own,
  // padded to the right edge.
  EXPECT_EQ(left_right("un nombre", "$1.000", 12), (std::vector<std::string>{"un nombre", "      $1.000"}));
  // An empty left side still right-aligns the amount within 8 columns.
  EXPECT_EQ(left_right("", "$1.000", 8), std::vector<std::string>{"  $1.000"});
}

TEST(Code128, SymbolsChecksumAndWidths) {
  // Set C start (105), three digit pairs, then the checksum: 105 + 12·1 + 34·2 + 56·3 = 353, and
  // 353 mod 103 = 44.
  EXPECT_EQ(code128_symbols("123456"), (std::vector<int>{105, 12, 34, 56, 44}));
  // Set B start (104), each letter's code minus 32, then 104 + 49 + 85·2 + 69·3 + 76·4 = 834, and
  // 834 mod 103 = 10.
  EXPECT_EQ(code128_symbols("Quel"), (std::vector<int>{104, 49, 85, 69, 76, 10}));
  // Start, three pairs and the checksum are 5 symbols of 11 modules each; the stop adds 13.
  EXPECT_EQ(code128_module_count("123456"), 11 * 5 + 13);
  // Every symbol of both sets is 11 modules wide, starting with a bar and ending with a space.
  std::string printable;
  for (char c = 32; c < 127; ++c) printable += c;
  // The 95 printable characters are 95 set B symbols, plus the start and the checksum.
  EXPECT_EQ(code128_module_count(printable), 11 * (95 + 2) + 13);
  std::string pairs;
  for (int v = 0; v < 100; ++v) pairs += std::to_string(v / 10) + std::to_string(v % 10);
  // 200 digits, 00 through 99, pack into 100 set C symbols.
  EXPECT_EQ(code128_module_count(pairs), 11 * (100 + 2) + 13);
  const auto widths = code128_widths("7801234567890");
  // A remainder of 1 when divided by 6 shows that only the stop has an odd number of widths.
  EXPECT_EQ(widths.size() % 6, 1u);  // six per symbol, seven for the stop
}

// Labels.

LabelProduct ring() {
  LabelProduct p;
  // The name carries ZPL command characters, to check that they are escaped.
  p.name = "Anillo plata 925 ^XZ~JR";
  p.price = 19990;
  p.barcode = "7801234567890";
  p.category = "Joyería";
  p.size = "Talla 14";
  p.measurement = "3,2 g";
  p.material = "Plata";
  p.brand = "Orfebre";
  return p;
}

LabelSettings label_settings(json extra = json::object()) {
  // Every label test starts from the 50 × 30 preset; `extra` overrides single keys.
  json company = {{"label_size", "medium_50x30"}};
  company.update(extra);
  return LabelSettings::from_company(company);
}

struct ZplField {
  int x, y;
  std::string kind;  // "text" or "barcode"
  int height;
  std::string data;
};

std::vector<ZplField> zpl_fields(const std::string& zpl) {
  std::vector<ZplField> out;
  // Captures x, y, character height and data of a centred one-line text field, and the same for a
  // Code 128 field with the bar height. A field of any other shape is not collected.
  static const std::regex text(R"(\^FO(\d+),(\d+)\^A0N,(\d+),\d+\^FB\d+,1,0,C,0\^FH_\^FD([^\^]*)\^FS)");
  static const std::regex bars(R"(\^FO(\d+),(\d+)\^BY\d+,2,(\d+)\^BCN,\d+,N,N,N,A\^FH_\^FD([^\^]*)\^FS)");
  // All text fields are collected before all barcode fields, so the bars are always last in the
  // list.
  for (auto it = std::sregex_iterator(zpl.begin(), zpl.end(), text); it != std::sregex_iterator(); ++it) {
    out.push_back({std::stoi((*it)[1]), std::stoi((*it)[2]), "text", std::stoi((*it)[3]), (*it)[4]});
  }
  for (auto it = std::sregex_iterator(zpl.begin(), zpl.end(), bars); it != std::sregex_iterator(); ++it) {
    out.push_back({std::stoi((*it)[1]), std::stoi((*it)[2]), "barcode", std::stoi((*it)[3]), (*it)[4]});
  }
  return out;
}

std::vector<std::string> texts_of(const std::vector<ZplField>& fields) {
  std::vector<std::string> out;
  for (const auto& f : fields) {
    if (f.kind == "text") out.push_back(f.data);
  }
  return out;
}

TEST(LabelZpl, SizeOfThePresetOrTheCustomMeasure) {
  struct Case {
    json company;
    std::string width, length;
  };
  // At 8 dots a millimetre: 50 × 30 mm gives 400 × 240, 38 × 25 gives 304 × 200, 100 × 50 gives
  // 800 × 400, and 70.5 × 40 gives 564 × 320. A custom size with a null width answers 320 × 200.
  for (const Case& c : std::vector<Case>{
           {{{"label_size", "medium_50x30"}}, "^PW400", "^LL240"},
           {{{"label_size", "small_38x25"}}, "^PW304", "^LL200"},
           {{{"label_size", "large_100x50"}}, "^PW800", "^LL400"},
           {{{"label_size", "custom"}, {"label_custom_width_mm", 70.5}, {"label_custom_height_mm", 40}}, "^PW564", "^LL320"},
           {{{"label_size", "custom"}, {"label_custom_width_mm", nullptr}}, "^PW320", "^LL200"},
       }) {
    const std::string zpl = label_zpl(lay_out_label(ring(), LabelSettings::from_company(c.company)));
    // The newline keeps "^PW400" from matching as a prefix of a longer number.
    EXPECT_NE(zpl.find(c.width + "\n"), std::string::npos) << c.company.dump() << zpl;
    EXPECT_NE(zpl.find(c.length + "\n"), std::string::npos) << c.company.dump();
    // The label must begin with ^XA.
    EXPECT_EQ(zpl.rfind("^XA", 0), 0u);
    EXPECT_NE(zpl.find("^CI28"), std::string::npos);
  }
}

TEST(LabelZpl, FieldsOfTheDefaultOrOfTheCategorysException) {
  const json overrides = {{"Joyería", {"material", "measurement", "size"}}};
  const auto fields_default = zpl_fields(label_zpl(lay_out_label(ring(), label_settings())));
  // Under ^FH_, "_5E" and "_7E" are the hex escapes for '^' and '~'. The default fields are name,
  // price, size and the barcode number.
  EXPECT_EQ(texts_of(fields_default),
            (std::vector<std::string>{"Anillo plata 925 _5EXZ_7EJR", "$19.990", "Talla 14", "7801234567890"}));

  const auto fields_ring =
      zpl_fields(label_zpl(lay_out_label(ring(), label_settings({{"label_category_overrides", overrides}}))));
  // A product in the listed category gets the category's own fields, each printed from its own
  // member.
  EXPECT_EQ(texts_of(fields_ring), (std::vector<std::string>{"Plata", "3,2 g", "Talla 14", "7801234567890"}));

  LabelProduct other = ring();
  other.category = "Relojes";
  const auto fields_other = zpl_fields(label_zpl(
      lay_out_label(other, label_settings({{"label_category_overrides", overrides},
                                           {"label_default_fields", {"brand", "name", "category"}}}))));
  // Another category falls back to label_default_fields, in the order given.
  EXPECT_EQ(texts_of(fields_other),
            (std::vector<std::string>{"Orfebre", "Anillo plata 925 _5EXZ_7EJR", "Relojes", "7801234567890"}));
}

TEST(LabelZpl, ANameCannotEndTheLabelOrSendCommands) {
  const std::string zpl = label_zpl(lay_out_label(ring(), label_settings()));
  // The only ^XZ is the closing one, followed by a single last character.
  EXPECT_EQ(zpl.find("^XZ"), zpl.size() - 4);
  EXPECT_EQ(zpl.find('~'), std::string::npos);
}

TEST(LabelZpl, BarcodeNumberAboveBelowOrHidden) {
  for (const std::string position : {"above", "below", "hidden"}) {
    const auto fields = zpl_fields(label_zpl(lay_out_label(ring(), label_settings({{"label_barcode_text_position", position}}))));
    const auto bars = std::find_if(fields.begin(), fields.end(), [](const ZplField& f) { return f.kind == "barcode"; });
    ASSERT_NE(bars, fields.end());
    EXPECT_EQ(bars->data, "7801234567890");
    const auto number = std::find_if(fields.begin(), fields.end(),
                                     [](const ZplField& f) { return f.kind == "text" && f.data == "7801234567890"; });
    if (position == "hidden") {
      EXPECT_EQ(number, fields.end());
    } else {
      ASSERT_NE(number, fields.end()) << position;
      // "above" must put the number higher on the label than the bars, and "below" lower.
      EXPECT_EQ(number->y < bars->y, position == "above");
    }
  }
}

TEST(LabelZpl, MarginsMoveTheContentAndScalesSizeEachFace) {
  const auto plain = zpl_fields(label_zpl(lay_out_label(ring(), label_settings())));
  const auto moved = zpl_fields(label_zpl(
      lay_out_label(ring(), label_settings({{"label_margin_left_mm", 2}, {"label_margin_right_mm", -2},
                                            {"label_margin_top_mm", 1.5}, {"label_margin_bottom_mm", -1.5}}))));
  ASSERT_EQ(plain.size(), moved.size());
  for (std::size_t i = 0; i < plain.size(); ++i) {
    // Only the left and top margins move the fields; the negative right and bottom margins leave
    // the positions as they are.
    EXPECT_EQ(moved[i].x, plain[i].x + 16) << i;  // 2 mm at 8 dots a millimetre
    // 1.5 mm at 8 dots a millimetre is 12 dots.
    EXPECT_EQ(moved[i].y, plain[i].y + 12) << i;
  }

  const auto big_a = zpl_fields(label_zpl(lay_out_label(ring(), label_settings({{"label_face_a_scale", 1.5}}))));
  const auto small_b = zpl_fields(label_zpl(lay_out_label(ring(), label_settings({{"label_face_b_scale", 0.5}}))));
  ASSERT_EQ(big_a.size(), plain.size());
  // Index 1 is the price, on face A; the bars, which are always last, are on face B.
  EXPECT_GT(big_a[1].height, plain[1].height);  // the price
  EXPECT_EQ(big_a.back().height, plain.back().height);  // the bars
  // Scaling face B leaves the price alone and shrinks only the bars.
  EXPECT_EQ(small_b[1].height, plain[1].height);
  EXPECT_LT(small_b.back().height, plain.back().height);
}

TEST(LabelZpl, ALongNameGetsSmallerCharactersInsteadOfLeavingTheLabel) {
  LabelProduct p = ring();
  const auto short_name = zpl_fields(label_zpl(lay_out_label(p, label_settings())));
  p.name = "Anillo de plata 925 con circones engastados y baño de rodio";
  const auto long_name = zpl_fields(label_zpl(lay_out_label(p, label_settings())));
  ASSERT_EQ(short_name.size(), long_name.size());
  EXPECT_LT(long_name[0].height, short_name[0].height);
  // About 0.6 of the height a character: the whole name fits the 50 mm.
  EXPECT_LE(long_name[0].height * 0.6 * 58, 50 * 8 + 8);
  // Only the name shrinks; the price keeps its height.
  EXPECT_EQ(long_name[1].height, short_name[1].height);
}

TEST(LabelZpl, JewelleryFacesSideBySide) {
  const auto fields =
      zpl_fields(label_zpl(lay_out_label(ring(), label_settings({{"label_size", "jewelry_butterfly_55x12"}}))));
  const auto bars = std::find_if(fields.begin(), fields.end(), [](const ZplField& f) { return f.kind == "barcode"; });
  ASSERT_NE(bars, fields.end());
  // 20 mm × 8 = 160 dots.
  EXPECT_GE(bars->x, 20 * 8);  // face B begins 20 mm in
  for (const auto& f : fields) {
    if (f.kind == "text" && f.data != "7801234567890") {
      // Every text except the barcode number stays on face A, left of 160 dots.
      EXPECT_LT(f.x, 20 * 8) << f.data;
    }
  }
}

TEST(LabelPdf, IsAPdfDocument) {
  // Sizes that are not single plain labels must still produce a PDF.
  for (const std::string size : {"medium_50x30", "jewelry_barbell_60x10", "a4_avery"}) {
    const std::string pdf = label_pdf(lay_out_label(ring(), label_settings({{"label_size", size}})));
    // The document must start with the PDF header and contain the end-of-file marker.
    EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u) << size;
    EXPECT_NE(pdf.find("%%EOF"), std::string::npos) << size;
    EXPECT_GT(pdf.size(), 500u);
  }
}

}  // namespace
}  // namespace quelmora::service::printing
