/*
 * Converts between UTF-8 and code points, and lower-cases text with tables compiled into the
 * program, so results never depend on locale. to_lower checks each code point in a fixed order.
 * Capital sigma comes first, since its neighbours decide between the final and the ordinary small
 * form. Then come the one-to-many special mappings, then the sorted one-to-one table; anything
 * else is left unchanged. The cased and case-ignorable range tables serve only the sigma rule.
 */
#include "printing/unicode_text.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "lib/utf8.hpp"

namespace quelmora {
namespace {

struct LowerPair {
  char32_t from;
  char32_t to;
};
// to holds up to three code points, of which only the first length are used.
struct SpecialLower {
  char32_t from;
  char32_t to[3];
  int length;
};
struct CodeRange {
  char32_t first;
  char32_t last;
};

#include "printing/unicode_lower_table.inc"

// Finds the last range whose first is at most c and checks that c is not past its last. This needs
// the table sorted by first, with ranges that do not overlap.
template <std::size_t N>
bool in_ranges(const CodeRange (&table)[N], char32_t c) {
  const auto it = std::upper_bound(std::begin(table), std::end(table), c,
                                   [](char32_t value, const CodeRange& range) { return value < range.first; });
  return it != std::begin(table) && c <= std::prev(it)->last;
}

bool is_cased(char32_t c) { return in_ranges(kCased, c); }
bool is_case_ignorable(char32_t c) { return in_ranges(kCaseIgnorable, c); }

constexpr char32_t kCapitalSigma = 0x03A3;
constexpr char32_t kSmallSigma = 0x03C3;
constexpr char32_t kFinalSigma = 0x03C2;

// A capital sigma ends a word when a cased letter comes before it and none after it, looking past
// case-ignorable characters both ways.
bool is_final_sigma(std::u32string_view text, std::size_t at) {
  bool cased_before = false;
  // Walks backwards from the character just before at; the condition i-- > 0 stops at index 0
  // without wrapping.
  for (std::size_t i = at; i-- > 0;) {
    if (is_case_ignorable(text[i])) continue;
    cased_before = is_cased(text[i]);
    break;
  }
  if (!cased_before) return false;
  for (std::size_t i = at + 1; i < text.size(); ++i) {
    if (is_case_ignorable(text[i])) continue;
    return !is_cased(text[i]);
  }
  // Reaching the end of the text with only case-ignorable characters after the sigma counts as the
  // end of the word.
  return true;
}

}  // namespace

std::u32string code_points(std::string_view utf8) {
  // Validation first means each lead byte below is a real lead followed by its full set of
  // continuation bytes, so the length can be read from the lead alone. For example, C3 A9 gives
  // (0x03 << 6) | 0x29 = U+00E9.
  const std::string valid = to_valid_utf8(utf8);
  std::u32string out;
  out.reserve(valid.size());
  for (std::size_t i = 0; i < valid.size();) {
    const auto lead = static_cast<unsigned char>(valid[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(valid[i + k]) & 0x3F);
    out.push_back(c);
    i += length;
  }
  return out;
}

std::string to_utf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    // Surrogates and values beyond U+10FFFF cannot be encoded in UTF-8, so they are written as
    // U+FFFD.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::u32string to_lower(std::u32string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    if (c == kCapitalSigma) {
      out.push_back(is_final_sigma(text, i) ? kFinalSigma : kSmallSigma);
      continue;
    }
    const auto special = std::find_if(std::begin(kSpecialLower), std::end(kSpecialLower),
                                      [c](const SpecialLower& s) { return s.from == c; });
    if (special != std::end(kSpecialLower)) {
      out.append(special->to, static_cast<std::size_t>(special->length));
      continue;
    }
    // lower_bound requires kSimpleLower sorted by from; a miss keeps the code point as it is.
    const auto simple = std::lower_bound(std::begin(kSimpleLower), std::end(kSimpleLower), c,
                                         [](const LowerPair& pair, char32_t value) { return pair.from < value; });
    out.push_back(simple != std::end(kSimpleLower) && simple->from == c ? simple->to : c);
  }
  return out;
}

}  // namespace quelmora
