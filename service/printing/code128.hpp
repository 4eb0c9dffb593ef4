#pragma once

// Code 128 for product labels drawn by the service itself (the PDF). Digits-only data uses set C
// (two digits a symbol, an odd last digit in set B), anything else set B; characters outside
// printable ASCII are written as "?".

#include <string>
#include <string_view>
#include <vector>

namespace quelmora::service::printing {

// The symbol values, start and check symbol included, stop excluded.
std::vector<int> code128_symbols(std::string_view data);

// Widths in modules, bar first, alternating bar and space, quiet zones excluded.
std::vector<int> code128_widths(std::string_view data);

// Total modules of the symbol (without quiet zones).
int code128_module_count(std::string_view data);

}  // namespace quelmora::service::printing
