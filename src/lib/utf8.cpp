#include "lib/utf8.hpp"

namespace quelmora {

// Copies well-formed UTF-8 through unchanged. It writes one U+FFFD for each unusable lead byte and
// one for each broken or truncated sequence, then resumes at the first byte that did not fit.
std::string to_valid_utf8(std::string_view bytes) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;  // the allowed range of the second byte
    if (lead < 0x80) {
      length = 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;   // no overlong forms
      if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    }
    // Stray continuation bytes, C0, C1 and F5 to FF get no length here, so each one costs one
    // replacement.
    if (length == 0) {
      out += kReplacement;
      ++i;
      continue;
    }
    std::size_t good = 1;
    while (good < length && i + good < bytes.size()) {
      const auto c = static_cast<unsigned char>(bytes[i + good]);
      const unsigned char min = good == 1 ? low : 0x80;
      const unsigned char max = good == 1 ? high : 0xBF;
      if (c < min || c > max) break;
      ++good;
    }
    if (good == length) {
      out.append(bytes.substr(i, length));
    } else {
      out += kReplacement;  // one replacement per broken sequence
    }
    // Skipping only the bytes that fit lets the offending byte start a sequence of its own: E2 82
    // 41 gives one replacement, then 'A'.
    i += good;
  }
  return out;
}

}  // namespace quelmora
