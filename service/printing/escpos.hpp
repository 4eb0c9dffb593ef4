#pragma once

// The ESC/POS commands our tickets use, written into one byte string. Text given to `text` and
// `line` is UTF-8 and is written in code page 850 (selected by `start`).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quelmora::service::printing {

// A one-bit picture, rows of `width` dots, true = black.
struct MonoImage {
  int width = 0;
  int height = 0;
  std::vector<bool> dots;  // row after row
  bool at(int x, int y) const { return dots[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x]; }
};

enum class Align : std::uint8_t { Left = 0, Center = 1, Right = 2 };

class EscPos {
 public:
  // Initialise, select code page 850 and the line spacing in dots.
  void start(int line_spacing_dots);
  void align(Align a);
  void bold(bool on);
  // Double height only: the width of a character (and so the columns) stays the same.
  void tall(bool on);
  // Already encoded (code page 850) text and a line feed.
  void encoded_line(std::string_view cp850);
  // UTF-8 text and a line feed.
  void line(std::string_view utf8);
  void feed(int lines);
  // Raster picture (GS v 0), centred by the current alignment.
  void image(const MonoImage& picture);
  // Feed to the cutter and cut, leaving a little paper attached.
  void cut();

  const std::string& bytes() const { return out_; }

 private:
  void raw(std::initializer_list<int> values);
  std::string out_;
};

}  // namespace quelmora::service::printing
