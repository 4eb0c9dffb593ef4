// Unicode text as printer names need it: code points, white space and full lower-casing, with the
// same answers on every system (no locale, no platform tables).
#pragma once

#include <string>
#include <string_view>

namespace quelmora {

// Code points of UTF-8 text; each broken sequence reads as one U+FFFD.
std::u32string code_points(std::string_view utf8);
std::string to_utf8(std::u32string_view text);

// The White_Space property.
bool is_white_space(char32_t c);

// Full lower-casing: the one-to-many mappings and the final sigma included.
std::u32string to_lower(std::u32string_view text);

}  // namespace quelmora
