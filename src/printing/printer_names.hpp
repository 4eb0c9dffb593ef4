// Saved printer names against installed ones. Windows renames printers over time (a copy gets
// "(Copia 2)", a printer on another USB port appears anew), so a saved name that no longer exists
// exactly is looked for among similar names before giving up.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quelmora {

// For comparing only, never for showing: trimmed, lower-cased, without a trailing group in
// parentheses, inner white space as single blanks.
std::string normalize_printer_name(std::string_view name);

// The installed name meant by `requested`, or nothing when none or more than one fits.
std::optional<std::string> match_printer_name(std::string_view requested, const std::vector<std::string>& installed);

}  // namespace quelmora
