/*
 * Trims and measures the text people type.
 */
#include "common/plain_text.hpp"

#include <algorithm>

namespace quelmora::service {

std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

std::size_t letters(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    // Counts every byte except UTF-8 continuation bytes (10xxxxxx), so the two-byte "ñ" counts as
    // one.
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

}  // namespace quelmora::service
