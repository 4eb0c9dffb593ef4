#pragma once

// What the shop chose for its receipts, read from the company record (defaults already merged).

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace quelmora::service::printing {

struct TicketSettings {
  std::string density = "saving";
  int line_spacing = 0;  // 0: the density's preset
  int paper_width = 42;  // columns
  int logo_scale = 100;  // percent of the paper's width
  bool show_business_name = true;
  bool show_giro = true;
  int bottom_feed = 4;  // lines before the cut
  std::string footer_text;

  static TicketSettings from_company(const nlohmann::json& company);
};

// Dots between lines: the explicit spacing when set, else the density's.
int effective_line_spacing(const TicketSettings& settings);

// Dots across the paper a column count stands for (the printer's standard font is 12 dots wide).
int paper_dots(int columns);

}  // namespace quelmora::service::printing
