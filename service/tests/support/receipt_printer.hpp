#pragma once

// Reads receipt-printer bytes back the way a printer would: the commands it ran and the lines of
// text it printed, so tests check tickets by what comes out on paper.

#include <cstddef>
#include <string>
#include <vector>

namespace quelmora::service::testing {

// What a receipt printer does with the bytes: the commands it ran and the lines of text it printed.
struct Printed {
  std::vector<std::string> lines;  // code page 850 text, one per line feed
  std::vector<int> line_spacings;  // ESC 3 n
  std::vector<int> code_pages;     // ESC t n
  struct Picture {
    int width_bytes, height;
  };
  std::vector<Picture> pictures;
  int cuts = 0;
  bool initialised_first = false;
  std::size_t unknown_commands = 0;
};

Printed run_printer(const std::string& bytes);

// A printed line equal to the UTF-8 text, or one containing it.
bool has_line(const Printed& p, const std::string& utf8);
bool printed_contains(const Printed& p, const std::string& utf8);

}  // namespace quelmora::service::testing
