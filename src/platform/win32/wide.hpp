// Text between UTF-8 (the host's own) and UTF-16 (Windows').
#pragma once

#include <string>
#include <string_view>

namespace quelmora {

std::wstring to_wide(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string from_wide(std::wstring_view wide);

}  // namespace quelmora
