/*
 * Matches a saved printer name against the installed ones in three tiers: exact text, then equal
 * normalized forms, then normalized forms where one is a prefix of the other. Each of the fuzzy
 * tiers answers only when exactly one installed name fits. Normalizing works on code points, so
 * trimming, lower-casing and white space apply beyond ASCII.
 */
#include "printing/printer_names.hpp"

#include "printing/unicode_text.hpp"

namespace quelmora {
namespace {

std::u32string_view trim(std::u32string_view text) {
  while (!text.empty() && is_white_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_white_space(text.back())) text.remove_suffix(1);
  return text;
}

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

std::string normalize_printer_name(std::string_view name) {
  const std::u32string lowered = to_lower(trim(code_points(name)));
  std::u32string_view text = lowered;
  // Only a trailing group in parentheses is cut, at the last "(": "  Caja 80mm (Copia 2) " becomes
  // "caja 80mm". A closing ")" with no "(" before it is kept.
  if (!text.empty() && text.back() == U')') {
    if (const auto open = text.rfind(U'('); open != std::u32string_view::npos) text = trim(text.substr(0, open));
  }
  std::u32string joined;
  bool in_blank = false;
  // Each run of inner white space becomes one blank, written just before the next visible
  // character. The ends were already trimmed.
  for (char32_t c : text) {
    if (is_white_space(c)) {
      in_blank = true;
      continue;
    }
    if (in_blank && !joined.empty()) joined.push_back(U' ');
    in_blank = false;
    joined.push_back(c);
  }
  return to_utf8(joined);
}

std::optional<std::string> match_printer_name(std::string_view requested, const std::vector<std::string>& installed) {
  for (const auto& name : installed) {
    if (name == requested) return name;
  }
  const std::string wanted = normalize_printer_name(requested);
  // A name that normalizes to nothing can match only by exact text.
  if (wanted.empty()) return std::nullopt;

  std::vector<std::string> normalized;
  normalized.reserve(installed.size());
  for (const auto& name : installed) normalized.push_back(normalize_printer_name(name));

  std::optional<std::size_t> same;
  std::size_t same_count = 0;
  for (std::size_t i = 0; i < installed.size(); ++i) {
    if (normalized[i] == wanted) {
      same = i;
      ++same_count;
    }
  }
  if (same_count == 1) return installed[*same];
  if (same_count > 1) return std::nullopt;  // ambiguous: better to ask than to print on the wrong one

  std::optional<std::size_t> near;
  std::size_t near_count = 0;
  for (std::size_t i = 0; i < installed.size(); ++i) {
    const auto& other = normalized[i];
    // Saved "epson tm-t20" and installed "epson tm-t20ii" fit in either direction. Empty installed
    // forms are excluded, because an empty string is a prefix of every name.
    if (!other.empty() && (starts_with(other, wanted) || starts_with(wanted, other))) {
      near = i;
      ++near_count;
    }
  }
  if (near_count == 1) return installed[*near];
  return std::nullopt;
}

}  // namespace quelmora
