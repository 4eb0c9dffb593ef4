// The fixed byte streams the host sends on its own: the receipt printer's test page, the label
// printer's test label and the switch of a label printer to ZPL.
#pragma once

#include <cstdint>
#include <span>

namespace quelmora {

// ESC/POS: "QUELMORA" large and centred, two lines of text, feed and partial cut.
std::span<const std::uint8_t> test_page();

// An EPL program, then a ZPL one: the printer prints the one in the language it speaks.
std::span<const std::uint8_t> test_label();

// Set-Get-Do: the printer stores ZPL as its language from then on.
std::span<const std::uint8_t> zpl_language_switch();

}  // namespace quelmora
