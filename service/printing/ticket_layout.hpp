#pragma once

// What every paper from the receipt printer shares: the shop's header, text wrapped to the
// paper, amounts against the right edge, and the bottom feed and cut. The sale ticket and the
// cash papers (close ticket, movement voucher) are laid out with these, so they read alike and
// follow the same settings.

#include <optional>
#include <string>

#include "common/plain_text.hpp"
#include "printing/escpos.hpp"
#include "printing/ticket_settings.hpp"

namespace quelmora::service::printing {

struct TicketShop {
  std::string name;          // legal name
  std::string display_name;  // may be empty
  std::string rut;
  std::string giro;
  std::string address;
  std::string comuna;
  std::string phone;
  std::optional<MonoImage> logo;  // at its own size; scaled on the ticket
};

// A paper being written: the commands, its width in columns and the settings it follows.
class TicketWriter {
 public:
  // Initialises the printer with the settings' code page and line spacing.
  explicit TicketWriter(const TicketSettings& settings);

  int width() const { return width_; }
  EscPos& out() { return out_; }

  // Centred: logo, name (bold, tall, capitals), giro, RUT, address, phone and "Sucursal: …".
  void shop_header(const TicketShop& shop, const std::string& branch_name);
  // UTF-8 text wrapped to the paper; every line of the text keeps its own lines.
  void paragraph(const std::string& utf8);
  // `left` and `right` on one line, `right` against the right edge.
  void pair(const std::string& left, const std::string& right);
  // The same, indented by two columns (a detail under a line).
  void detail(const std::string& left, const std::string& right);
  void rule();
  void bold(bool on) { out_.bold(on); }
  void tall(bool on) { out_.tall(on); }
  void align(Align a) { out_.align(a); }
  // The bottom feed of the settings, then the cut; answers the bytes.
  std::string finish();

 private:
  const TicketSettings& settings_;
  int width_;
  EscPos out_;
};

// Code page 850 text in capitals, Spanish letters included.
std::string upper_ascii_and_spanish(std::string cp850);

// A stored UTC timestamp as Santiago's "dd/mm/yyyy hh:mm"; empty when it cannot be read.
std::string santiago_date_time(const std::string& iso_utc);

// A picture scaled (nearest dot) to `width` dots, keeping its proportions.
MonoImage scale_to_width(const MonoImage& picture, int width);

}  // namespace quelmora::service::printing
