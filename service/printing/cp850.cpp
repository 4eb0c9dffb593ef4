/*
 * Converts UTF-8 text to code page 850 bytes for the receipt printer, one byte per column.
 * next_code_point decodes one character at a time. to_cp850 passes ASCII through, drops combining
 * accents, looks other characters up in kTable and falls back to plain substitutes or '?'.
 * is_cp850_letter_or_sign answers from the same table, so it follows any change to kTable.
 */
#include "printing/cp850.hpp"

#include <array>
#include <cstdint>
#include <utility>

namespace quelmora::service::printing {

namespace {

// Code point → code page 850 byte, for what shops write on tickets and labels.
constexpr std::array<std::pair<char32_t, unsigned char>, 56> kTable{{
    {U'Ç', 0x80}, {U'ü', 0x81}, {U'é', 0x82}, {U'â', 0x83}, {U'ä', 0x84}, {U'à', 0x85}, {U'å', 0x86},
    {U'ç', 0x87}, {U'ê', 0x88}, {U'ë', 0x89}, {U'è', 0x8A}, {U'ï', 0x8B}, {U'î', 0x8C}, {U'ì', 0x8D},
    {U'Ä', 0x8E}, {U'É', 0x90}, {U'ô', 0x93}, {U'ö', 0x94}, {U'ò', 0x95}, {U'û', 0x96}, {U'ù', 0x97},
    {U'Ö', 0x99}, {U'Ü', 0x9A}, {U'£', 0x9C}, {U'×', 0x9E}, {U'á', 0xA0}, {U'í', 0xA1}, {U'ó', 0xA2},
    {U'ú', 0xA3}, {U'ñ', 0xA4}, {U'Ñ', 0xA5}, {U'ª', 0xA6}, {U'º', 0xA7}, {U'¿', 0xA8}, {U'®', 0xA9},
    {U'½', 0xAB}, {U'¼', 0xAC}, {U'¡', 0xAD}, {U'«', 0xAE}, {U'»', 0xAF}, {U'Á', 0xB5}, {U'Â', 0xB6},
    {U'À', 0xB7}, {U'©', 0xB8}, {U'¢', 0xBD}, {U'¥', 0xBE}, {U'Ê', 0xD2}, {U'Í', 0xD6}, {U'Ó', 0xE0},
    {U'Ô', 0xE2}, {U'Ú', 0xE9}, {U'°', 0xF8}, {U'±', 0xF1}, {U'§', 0xF5}, {U'·', 0xFA}, {U'È', 0xD4},
}};

// Decodes one code point; answers U+FFFD for a malformed sequence and advances past it.
char32_t next_code_point(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  int extra = 0;
  char32_t cp = 0;
  if (b0 < 0x80) {
    ++i;
    return b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    cp = b0 & 0x07;
  } else {
    ++i;
    return 0xFFFD;
  }
  // The lead byte and all its continuation bytes must lie inside the string; a sequence cut short
  // at the end becomes U+FFFD.
  if (i + static_cast<std::size_t>(extra) >= s.size()) {
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k <= extra; ++k) {
    const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
    if ((b & 0xC0) != 0x80) {
      // Advancing by one byte means the continuation bytes that follow are each read again as lead
      // bytes, match no pattern and each become U+FFFD too.
      ++i;
      return 0xFFFD;
    }
    // Example: "é" is C3 A9; the lead gives 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    cp = (cp << 6) | (b & 0x3F);
  }
  i += static_cast<std::size_t>(extra) + 1;
  return cp;
}

}  // namespace

std::string to_cp850(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const char32_t cp = next_code_point(utf8, i);
    // Control characters, tabs and newlines included, become a blank, so an ESC byte in the text
    // never reaches the printer.
    if (cp < 0x20 || cp == 0x7F) {
      out += ' ';
      continue;
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
      continue;
    }
    // A decomposed "é" (e followed by U+0301) therefore prints as "e".
    if (cp >= 0x0300 && cp <= 0x036F) continue;  // combining accents: keep the base letter
    bool found = false;
    // Linear search over the 56 entries; malformed input arrives here as U+FFFD, which is absent
    // from the table and so ends as '?'.
    for (const auto& [from, to] : kTable) {
      if (from == cp) {
        out += static_cast<char>(to);
        found = true;
        break;
      }
    }
    if (found) continue;
    switch (cp) {
      case 0x00A0:  // no-break space
      case 0x2007:
      case 0x202F:
        out += ' ';
        break;
      case 0x2018:
      case 0x2019:
      case 0x201A:
        out += '\'';
        break;
      case 0x201C:
      case 0x201D:
      case 0x201E:
        out += '"';
        break;
      case 0x2010:
      case 0x2011:
      case 0x2012:
      case 0x2013:
      case 0x2014:
      case 0x2212:
        out += '-';
        break;
      case 0x2026:
        out += "...";
        break;
      case 0x20AC:
        out += "EUR";
        break;
      case 0x2022:
        // The bullet shares its byte with '·' from the table.
        out += static_cast<char>(0xFA);
        break;
      default:
        out += '?';
    }
  }
  return out;
}

// Checks only kTable's targets; the switch writes ASCII apart from 0xFA, which the table also
// holds.
bool is_cp850_letter_or_sign(unsigned char byte) {
  for (const auto& entry : kTable) {
    if (entry.second == byte) return true;
  }
  return false;
}

}  // namespace quelmora::service::printing
