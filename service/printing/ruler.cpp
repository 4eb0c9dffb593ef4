/*
 * Builds the ESC/POS bytes of a width test strip. The strip has a centered title, two explanations
 * wrapped to 24 columns, a two-row column scale up to 64, and one labelled bar per usual width. It
 * ends with a bar exactly as wide as the configured width, the configured bottom feed, and a cut.
 */
#include "printing/ruler.hpp"

#include <algorithm>
#include <array>

#include "printing/cp850.hpp"
#include "printing/escpos.hpp"
#include "printing/text_columns.hpp"

namespace quelmora::service::printing {

namespace {
constexpr int kMostColumns = 64;
// The usual widths: 58 mm and 76 mm paper, 80 mm in its two fonts, 112 mm.
constexpr std::array kWidths{32, 40, 42, 48, 59, 64};
// Explanations fit the narrowest paper, so they never break themselves.
constexpr int kNarrowest = 24;
}  // namespace

std::string ticket_width_ruler_bytes(const TicketSettings& settings) {
  // Clamping to 24..64 keeps the final bar between 24 and 64 characters, so its rule count is
  // never negative.
  const int configured = std::clamp(settings.paper_width, 24, kMostColumns);
  EscPos out;
  out.start(effective_line_spacing(settings));
  out.align(Align::Center);
  out.bold(true);
  out.line("REGLA DE ANCHO");
  out.bold(false);
  out.align(Align::Left);
  for (const auto& l : wrap(to_cp850("Ancho configurado: " + std::to_string(configured) + " columnas"), kNarrowest)) {
    out.encoded_line(l);
  }
  for (const auto& l : wrap(to_cp850("La última fila que sale en una sola línea es el ancho de tu papel."), kNarrowest)) {
    out.encoded_line(l);
  }
  out.feed(1);

  std::string tens;
  std::string units;
  for (int col = 1; col <= kMostColumns; ++col) {
    // The tens row shows a digit only at every tenth column: '1' over column 10, '6' over column
    // 60.
    tens += col % 10 == 0 ? static_cast<char>('0' + (col / 10) % 10) : ' ';
    units += static_cast<char>('0' + col % 10);
  }
  out.encoded_line(tens);
  out.encoded_line(units);
  out.feed(1);

  for (const int w : kWidths) {
    std::string bar = std::to_string(w) + " ";
    // Each bar is exactly w characters. For 32: "32 " (3) plus 28 dashes plus '|' makes 32, so the
    // pipe lands in the last column of that width.
    bar += rule('-', w - static_cast<int>(bar.size()) - 1);
    bar += '|';
    out.encoded_line(bar);
  }
  out.feed(1);
  // The configured width itself, edge to edge.
  std::string mine = "[" + rule('=', configured - 2) + "]";
  out.encoded_line(mine);
  out.feed(settings.bottom_feed);
  out.cut();
  return out.bytes();
}

}  // namespace quelmora::service::printing
