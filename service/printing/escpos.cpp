/*
 * Builds an ESC/POS byte string in out_ through small command writers. start has to come first so
 * the printer reads the following text as code page 850. Alignment, emphasis, lines, pictures and
 * feeds follow, and cut ends the ticket before bytes is read.
 */
#include "printing/escpos.hpp"

#include <algorithm>

#include "printing/cp850.hpp"

namespace quelmora::service::printing {

namespace {
constexpr int ESC = 0x1B;
constexpr int GS = 0x1D;
constexpr int LF = 0x0A;
}  // namespace

void EscPos::raw(std::initializer_list<int> values) {
  // Each int is cut to one byte by the cast.
  for (const int v : values) out_ += static_cast<char>(static_cast<unsigned char>(v));
}

void EscPos::start(int line_spacing_dots) {
  raw({ESC, '@'});
  raw({ESC, 't', 2});  // code page 850
  // ESC 3 takes a single byte, hence the clamp to 0–255.
  raw({ESC, '3', std::clamp(line_spacing_dots, 0, 255)});
}

void EscPos::align(Align a) { raw({ESC, 'a', static_cast<int>(a)}); }
void EscPos::bold(bool on) { raw({ESC, 'E', on ? 1 : 0}); }
void EscPos::tall(bool on) { raw({GS, '!', on ? 0x01 : 0x00}); }

void EscPos::encoded_line(std::string_view cp850) {
  out_.append(cp850);
  raw({LF});
}

void EscPos::line(std::string_view utf8) { encoded_line(to_cp850(utf8)); }

void EscPos::feed(int lines) {
  for (int i = 0; i < lines; ++i) raw({LF});
}

void EscPos::image(const MonoImage& picture) {
  if (picture.width <= 0 || picture.height <= 0) return;
  // Rows are padded to whole bytes: a 100-dot width takes 13 bytes, and the last four bits stay
  // white.
  const int bytes_per_row = (picture.width + 7) / 8;
  // Mode 0, then the width in bytes and the height in dots, each written as a low byte then a high
  // byte.
  raw({GS, 'v', '0', 0, bytes_per_row & 0xFF, (bytes_per_row >> 8) & 0xFF, picture.height & 0xFF,
       (picture.height >> 8) & 0xFF});
  for (int y = 0; y < picture.height; ++y) {
    for (int bx = 0; bx < bytes_per_row; ++bx) {
      unsigned char byte = 0;
      for (int bit = 0; bit < 8; ++bit) {
        const int x = bx * 8 + bit;
        // The leftmost dot of each byte goes in its high bit.
        if (x < picture.width && picture.at(x, y)) byte |= static_cast<unsigned char>(0x80 >> bit);
      }
      out_ += static_cast<char>(byte);
    }
  }
  raw({LF});
}

void EscPos::cut() { raw({GS, 'V', 66, 0}); }

}  // namespace quelmora::service::printing
