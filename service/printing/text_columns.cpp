/*
 * Lays out encoded text in fixed columns: wrap splits text into lines, left_right builds on wrap
 * to push a second text against the right edge, and rule draws a full-width line. Widths below 1
 * count as 1 (rule takes 0 as none), so a bad width never fails.
 */
#include "printing/text_columns.hpp"

#include <algorithm>

namespace quelmora::service::printing {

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
      // Room left on the current line: the full width when it is empty, else the width minus its
      // text and the separating blank; at width 10 with "abcd" held, 5 columns remain.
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
  // An empty or all-blank text still yields one empty line, which left_right relies on when it
  // takes lines.back().
  if (!current.empty() || lines.empty()) lines.push_back(std::move(current));
  return lines;
}

std::vector<std::string> left_right(std::string_view left, std::string_view right, int width) {
  const auto w = static_cast<std::size_t>(std::max(1, width));
  const std::string r(right.substr(0, w));
  std::vector<std::string> lines = wrap(left, width);
  std::string& last = lines.back();
  if (last.empty() || last.size() + 1 + r.size() <= w) {
    last += std::string(w - last.size() - r.size(), ' ');
    last += r;
  } else {
    // The amount does not fit beside the text's last line: it gets a line of its own.
    lines.push_back(std::string(w - r.size(), ' ') + r);
  }
  return lines;
}

std::string rule(char c, int width) { return std::string(static_cast<std::size_t>(std::max(0, width)), c); }

}  // namespace quelmora::service::printing
