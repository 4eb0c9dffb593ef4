/*
 * Decodes strict Base64 and stops at the first fault with a Spanish description, naming a bad
 * character and its position. Full groups of four characters become three bytes as they are read;
 * the last group, before the "=" padding, is finished after the loop.
 */
#include "saving/base64.hpp"

#include <string>

namespace quelmora {
namespace {

int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Printable ASCII is shown in quotes and anything else as two hex digits, so control or non-ASCII
// bytes never land raw in the message.
std::string shown(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= 0x20 && byte < 0x7f) return std::string("'") + c + "'";
  constexpr char kHex[] = "0123456789ABCDEF";
  return std::string("0x") + kHex[byte >> 4] + kHex[byte & 15];
}

}  // namespace

std::vector<std::uint8_t> decode_base64(std::string_view text) {
  if (text.size() % 4 != 0) {
    throw Base64Error("el largo del texto (" + std::to_string(text.size()) + ") no es múltiplo de 4");
  }
  std::size_t padding = 0;
  // The length check above leaves at least four characters here, so text.size() - 2 is in range.
  if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;

  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  std::uint32_t group = 0;
  const std::size_t data_length = text.size() - padding;
  // An "=" before the padding, or a third "=", falls inside this range and fails sextet.
  for (std::size_t i = 0; i < data_length; ++i) {
    const int value = sextet(text[i]);
    if (value < 0) {
      throw Base64Error("carácter no válido " + shown(text[i]) + " en la posición " + std::to_string(i));
    }
    group = (group << 6) | static_cast<std::uint32_t>(value);
    if (i % 4 == 3) {
      out.push_back(static_cast<std::uint8_t>(group >> 16));
      out.push_back(static_cast<std::uint8_t>(group >> 8));
      out.push_back(static_cast<std::uint8_t>(group));
      group = 0;
    }
  }
  // The last group: two or three characters then "=" endings, whose spare bits must be zero.
  if (padding == 2) {
    // Two data characters carry 12 bits: 8 make the byte and the low 4 must be zero. So "QR==" is
    // rejected, while "QQ==" gives 0x41.
    if ((group & 0xF) != 0) throw Base64Error("el último grupo tiene bits sobrantes distintos de cero");
    out.push_back(static_cast<std::uint8_t>(group >> 4));
  } else if (padding == 1) {
    // Three characters carry 18 bits: the top 16 make two bytes and the low 2 must be zero.
    if ((group & 0x3) != 0) throw Base64Error("el último grupo tiene bits sobrantes distintos de cero");
    out.push_back(static_cast<std::uint8_t>(group >> 10));
    out.push_back(static_cast<std::uint8_t>(group >> 2));
  }
  return out;
}

}  // namespace quelmora
