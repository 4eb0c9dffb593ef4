/*
 * Wraps text to a fixed width and lays out receipt-style rows: a left text with a right-aligned
 * amount, and full-width rules. Widths count bytes of the strings. Words are split on spaces only,
 * and a word longer than the width is cut into width-sized pieces.
 */
#include "core/printing/text_columns.hpp"

#include <algorithm>

namespace quelmora::service::printing {

// Fills one line at a time. A word goes on the current line if it fits after a single separating
// blank. Otherwise the line is closed and the word is tried again. For example, "ab cdefgh" at
// width 4 gives "ab", "cdef", "gh". Empty or all-blank text gives one empty line, so callers
// always get at least one line.
std::vector<std::string> wrap(std::string_view text, int width) {
  const auto w = static_cast<std::size_t>(std::max(1, width));
  std::vector<std::string> lines;
  std::string current;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    std::size_t end = text.find(' ', i);
    if (end == std::string_view::npos) end = text.size();
    std::string_view word = text.substr(i, end - i);
    i = end;
    if (word.empty()) break;
    while (!word.empty()) {
      // The room left on a non-empty line, after the blank that would precede the word. It is zero
      // once the line is full.
      const std::size_t room = current.empty() ? w : (current.size() + 1 < w ? w - current.size() - 1 : 0);
      if (word.size() <= room) {
        if (!current.empty()) current += ' ';
        current.append(word);
        word = {};
      } else if (current.empty()) {
        current.append(word.substr(0, w));
        word.remove_prefix(w);
        lines.push_back(std::move(current));
        current.clear();
      } else {
        lines.push_back(std::move(current));
        current.clear();
      }
    }
  }
  if (!current.empty() || lines.empty()) lines.push_back(std::move(current));
  return lines;
}

// When the amount alone fills the width, the left text is wrapped at full width and the amount
// goes right-aligned on its own line. In that case it is cut to the width. Otherwise the amount
// shares the last line of the left text.
std::vector<std::string> left_right(std::string_view left, std::string_view right, int width) {
  const auto w = static_cast<std::size_t>(std::max(1, width));
  if (right.size() >= w) {
    std::vector<std::string> lines = wrap(left, width);
    std::string r(right.substr(0, w));
    lines.push_back(std::string(w - r.size(), ' ') + r);
    return lines;
  }
  // The left text may use what the amount leaves, keeping one blank between them.
  const std::size_t left_room = w - right.size() - 1;
  std::vector<std::string> lines = left.empty() ? std::vector<std::string>{""} : wrap(left, static_cast<int>(left_room));
  std::string& last = lines.back();
  // The left text is wrapped to left_room, so at least one blank is always added here. For
  // example, at width 20 with right "1990", left "Pan" gets 13 blanks.
  last += std::string(w - last.size() - right.size(), ' ');
  last.append(right);
  return lines;
}

// A width below zero gives an empty string.
std::string rule(char c, int width) { return std::string(static_cast<std::size_t>(std::max(0, width)), c); }

}  // namespace quelmora::service::printing
