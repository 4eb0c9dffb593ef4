/*
 * Writes receipt papers as printer commands: the TicketWriter constructor starts the printer from
 * the settings, its methods turn UTF-8 text into code page 850 lines fitted to the clamped column
 * width, and finish adds the feed and cut and hands back the bytes. The writer keeps a reference
 * to the settings, so they must outlive it.
 */
#include "printing/ticket_layout.hpp"

#include <algorithm>
#include <sstream>

#include "common/local_day.hpp"
#include "printing/cp850.hpp"
#include "printing/text_columns.hpp"

namespace quelmora::service::printing {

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

std::string santiago_date_time(const std::string& iso_utc) { return santiago_clock_text(iso_utc, "%d/%m/%Y %H:%M"); }

MonoImage scale_to_width(const MonoImage& picture, int width) {
  MonoImage out;
  if (picture.width <= 0 || picture.height <= 0 || width <= 0) return out;
  out.width = width;
  // The height keeps the proportions using 64-bit products so large pictures do not overflow; a
  // 200×100 picture at 384 dots becomes 384×192, and at least one row is kept.
  out.height = std::max(1, static_cast<int>(static_cast<long long>(picture.height) * width / picture.width));
  out.dots.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
  for (int y = 0; y < out.height; ++y) {
    // Nearest-dot sampling: each output dot takes the source dot at the proportional position, so
    // x = 383 of 384 reads source column 383×200/384 = 199.
    const int sy = static_cast<int>(static_cast<long long>(y) * picture.height / out.height);
    for (int x = 0; x < out.width; ++x) {
      const int sx = static_cast<int>(static_cast<long long>(x) * picture.width / out.width);
      out.dots[static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) + x] = picture.at(sx, sy);
    }
  }
  return out;
}

TicketWriter::TicketWriter(const TicketSettings& settings)
    : settings_(settings), width_(std::clamp(settings.paper_width, 24, 64)) {
  out_.start(effective_line_spacing(settings));
}

void TicketWriter::shop_header(const TicketShop& shop, const std::string& branch_name) {
  out_.align(Align::Center);
  if (shop.logo && shop.logo->width > 0) {
    // The logo's width in dots is the paper's dots times the scale percent: 42 columns give 504
    // dots, and at 50 percent the logo is 252 dots; never below 8.
    const int logo_width = std::max(8, paper_dots(width_) * std::clamp(settings_.logo_scale, 30, 100) / 100);
    out_.image(scale_to_width(*shop.logo, logo_width));
  }
  // The display name wins when it has any non-blank text; otherwise the legal name is printed.
  const std::string shown_name = trimmed(shop.display_name).empty() ? trimmed(shop.name) : trimmed(shop.display_name);
  if (settings_.show_business_name && !shown_name.empty()) {
    out_.bold(true);
    out_.tall(true);
    for (const auto& l : wrap(upper_ascii_and_spanish(to_cp850(shown_name)), width_)) out_.encoded_line(l);
    out_.tall(false);
    out_.bold(false);
  }
  if (settings_.show_giro && !trimmed(shop.giro).empty()) paragraph(shop.giro);
  paragraph("RUT " + (trimmed(shop.rut).empty() ? std::string("—") : trimmed(shop.rut)));
  std::string place = trimmed(shop.address);
  if (!trimmed(shop.comuna).empty()) place += (place.empty() ? "" : ", ") + trimmed(shop.comuna);
  if (!place.empty()) paragraph(place);
  if (!trimmed(shop.phone).empty()) paragraph("Tel: " + trimmed(shop.phone));
  if (!trimmed(branch_name).empty()) paragraph("Sucursal: " + trimmed(branch_name));
  out_.align(Align::Left);
}

void TicketWriter::paragraph(const std::string& utf8) {
  std::stringstream lines(utf8);
  std::string one;
  // Each line of the text is trimmed and wrapped on its own, so hard line breaks survive.
  while (std::getline(lines, one)) {
    for (const auto& l : wrap(to_cp850(trimmed(one)), width_)) out_.encoded_line(l);
  }
}

void TicketWriter::pair(const std::string& left, const std::string& right) {
  for (const auto& l : left_right(to_cp850(left), to_cp850(right), width_)) out_.encoded_line(l);
}

void TicketWriter::detail(const std::string& left, const std::string& right) {
  // Laid out two columns narrower and then indented, so detail lines still end at the right edge;
  // without a right text it is a plain wrap.
  const auto lines =
      right.empty() ? wrap(to_cp850(left), width_ - 2) : left_right(to_cp850(left), to_cp850(right), width_ - 2);
  for (const auto& l : lines) out_.encoded_line("  " + l);
}

void TicketWriter::rule() { out_.encoded_line(printing::rule('-', width_)); }

std::string TicketWriter::finish() {
  out_.feed(settings_.bottom_feed);
  out_.cut();
  return out_.bytes();
}

}  // namespace quelmora::service::printing
