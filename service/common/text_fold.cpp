#include "common/text_fold.hpp"

namespace quelmora::service {

std::string fold_text(std::string_view text) {
  // U+00C0..U+00FF, each folded to its base letter (or kept when it has none).
  static constexpr std::string_view kLatin1 =
      "aaaaaaaceeeeiiii"  // À..Ï
      "dnooooo*ouuuuyts"  // Ð..ß
      "aaaaaaaceeeeiiii"  // à..ï
      "dnooooo/ouuuuyty";  // ð..ÿ
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      continue;
    }
    if (c == 0xC3 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0xBF) {
        out += kLatin1[next - 0x80];
        ++i;
        continue;
      }
    }
    out += static_cast<char>(c);
  }
  return out;
}

}  // namespace quelmora::service
