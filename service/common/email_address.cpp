/*
 * Trims and lower-cases an address after a shape check, and counts UTF-8 code points in a text.
 */
#include "common/email_address.hpp"

#include <algorithm>
#include <cctype>

namespace quelmora::service {

std::optional<std::string> normalize_email(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  // The 254 limit counts bytes after trimming.
  if (text.empty() || text.size() > 254) return std::nullopt;
  const auto at = text.find('@');
  // There must be exactly one "@", and it cannot be first.
  if (at == std::string_view::npos || at == 0 || text.find('@', at + 1) != std::string_view::npos) return std::nullopt;
  const std::string_view domain = text.substr(at + 1);
  const auto dot = domain.find('.');
  if (dot == std::string_view::npos || dot == 0 || domain.back() == '.') return std::nullopt;
  if (std::any_of(text.begin(), text.end(),
                  [](char c) { return std::isspace(static_cast<unsigned char>(c)) || c == '<' || c == '>'; })) {
    return std::nullopt;
  }
  std::string out(text);
  // Letters are lowered byte by byte through tolower.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

std::size_t count_characters(std::string_view text) {
  // Only UTF-8 continuation bytes (10xxxxxx) are skipped, so "ñ" counts once though it is two
  // bytes.
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace quelmora::service
