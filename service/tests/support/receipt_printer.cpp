/*
 * Walks receipt-printer byte streams as ESC/POS commands, recording known ones and collecting text
 * into lines, so tests can check a ticket by what it prints. The two search helpers convert the
 * expected UTF-8 text to code page 850 before comparing.
 */
#include "support/receipt_printer.hpp"

#include <algorithm>

#include "printing/cp850.hpp"

namespace quelmora::service::testing {

using printing::to_cp850;

Printed run_printer(const std::string& bytes) {
  Printed p;
  std::string current;
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes.at(i)); };
  // True only when the very first command is ESC @.
  p.initialised_first = bytes.size() >= 2 && at(0) == 0x1B && at(1) == '@';
  for (std::size_t i = 0; i < bytes.size();) {
    const unsigned char b = at(i);
    if (b == 0x1B) {
      const unsigned char c = at(i + 1);
      if (c == '@') {
        i += 2;
      } else if (c == 't') {
        p.code_pages.push_back(at(i + 2));
        i += 3;
      } else if (c == '3') {
        p.line_spacings.push_back(at(i + 2));
        i += 3;
      } else if (c == 'a' || c == 'E') {
        i += 3;
      } else {
        ++p.unknown_commands;
        i += 2;
      }
    } else if (b == 0x1D) {
      const unsigned char c = at(i + 1);
      if (c == '!') {
        i += 3;
      } else if (c == 'V') {
        ++p.cuts;
        i += 4;
      } else if (c == 'v') {
        // Width in bytes and height are little-endian; for example width 48 and height 100 skip 8
        // + 4800 bytes of raster data.
        const int wb = at(i + 4) | (at(i + 5) << 8);
        const int h = at(i + 6) | (at(i + 7) << 8);
        p.pictures.push_back({wb, h});
        i += 8 + static_cast<std::size_t>(wb) * static_cast<std::size_t>(h);
      } else {
        ++p.unknown_commands;
        i += 2;
      }
    } else if (b == 0x0A) {
      p.lines.push_back(current);
      current.clear();
      ++i;
    } else {
      current += static_cast<char>(b);
      ++i;
    }
  }
  // Text left after the last line feed still counts as a printed line.
  if (!current.empty()) p.lines.push_back(current);
  return p;
}

bool has_line(const Printed& p, const std::string& utf8) {
  const std::string wanted = to_cp850(utf8);
  return std::any_of(p.lines.begin(), p.lines.end(), [&](const std::string& l) { return l == wanted; });
}

bool printed_contains(const Printed& p, const std::string& utf8) {
  const std::string wanted = to_cp850(utf8);
  return std::any_of(p.lines.begin(), p.lines.end(),
                     [&](const std::string& l) { return l.find(wanted) != std::string::npos; });
}

}  // namespace quelmora::service::testing
