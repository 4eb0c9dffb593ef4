#pragma once

// Fixed-width text for receipt printers. Everything here works on encoded text (code page 850),
// where one byte is one column.

#include <string>
#include <string_view>
#include <vector>

namespace quelmora::service::printing {

// Breaks text into lines of at most `width` columns, at blanks where it can; a word longer than a
// line is cut. Never answers an empty list (an empty text gives one empty line).
std::vector<std::string> wrap(std::string_view text, int width);

// `left` and `right` on one line of exactly `width` columns, `right` against the right edge. A long
// `left` takes the lines it needs; `right` closes its last line, or a line of its own.
std::vector<std::string> left_right(std::string_view left, std::string_view right, int width);

// A line of `width` copies of `c`.
std::string rule(char c, int width);

}  // namespace quelmora::service::printing
