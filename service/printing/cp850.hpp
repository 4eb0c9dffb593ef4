#pragma once

// Receipt printers do not read UTF-8: the ticket selects code page 850 (ESC t 2), which every
// ESC/POS printer we meet in Chilean shops carries, and its text is written in it. Layout works on
// the encoded text, where one byte is one column.

#include <string>
#include <string_view>

namespace quelmora::service::printing {

// UTF-8 → code page 850. Spanish letters, ¿ ¡ º ª and the usual signs map to their place; typographic
// quotes and dashes become their plain forms, "…" three dots, "€" "EUR"; control characters become
// blanks; anything else the page lacks becomes "?". Malformed UTF-8 never passes through as bytes.
std::string to_cp850(std::string_view utf8);

// The byte values above 0x7F that to_cp850 may produce (for checks).
bool is_cp850_letter_or_sign(unsigned char byte);

}  // namespace quelmora::service::printing
