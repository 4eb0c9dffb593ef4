/*
 * Reads the shop's receipt choices from the company JSON, falling back to a default for each key
 * that is missing or of the wrong type, and derives the line spacing and paper dots the ticket
 * writer uses.
 */
#include "printing/ticket_settings.hpp"

#include <algorithm>

namespace quelmora::service::printing {

namespace {
int int_or(const nlohmann::json& company, const char* key, int fallback, int lo, int hi) {
  const auto it = company.find(key);
  if (it == company.end() || !it->is_number()) return fallback;
  // Numbers are truncated toward zero and then clamped, so 42.9 gives 42 and 80 columns give 64; a
  // missing or non-number value takes the fallback, unclamped.
  return std::clamp(static_cast<int>(it->get<double>()), lo, hi);
}
bool bool_or(const nlohmann::json& company, const char* key, bool fallback) {
  const auto it = company.find(key);
  return it != company.end() && it->is_boolean() ? it->get<bool>() : fallback;
}
std::string text_or_empty(const nlohmann::json& company, const char* key) {
  const auto it = company.find(key);
  return it != company.end() && it->is_string() ? it->get<std::string>() : std::string();
}
}  // namespace

TicketSettings TicketSettings::from_company(const nlohmann::json& company) {
  TicketSettings s;
  s.density = text_or_empty(company, "ticket_density");
  // A stored empty text also falls back to "saving".
  if (s.density.empty()) s.density = "saving";
  s.line_spacing = int_or(company, "ticket_line_spacing", 0, 0, 255);
  s.paper_width = int_or(company, "ticket_paper_width", 42, 24, 64);
  s.logo_scale = int_or(company, "ticket_logo_scale", 100, 30, 100);
  s.show_business_name = bool_or(company, "ticket_show_business_name", true);
  s.show_giro = bool_or(company, "ticket_show_giro", true);
  s.bottom_feed = int_or(company, "ticket_bottom_feed", 4, 0, 12);
  s.footer_text = text_or_empty(company, "ticket_footer_text");
  return s;
}

int effective_line_spacing(const TicketSettings& settings) {
  if (settings.line_spacing > 0) return settings.line_spacing;
  if (settings.density == "saving") return 24;
  if (settings.density == "compact") return 28;
  if (settings.density == "normal") return 34;
  // An explicit spacing overrides the density; an unrecognised density name gets 30 dots.
  return 30;
}

int paper_dots(int columns) { return columns * 12; }

}  // namespace quelmora::service::printing
