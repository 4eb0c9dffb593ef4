#include "printing/label_output.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace quelmora::service::printing {

namespace {

int dots(double mm) { return std::max(0, static_cast<int>(std::lround(mm / kDotMm))); }

// Field data after ^FH_: the escape character itself and the two command prefixes go as hex.
std::string field_data(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '_' || c == '^' || c == '~' || b < 0x20) {
      out += fmt::format("_{:02X}", b);
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string label_zpl(const LabelLayout& layout) {
  std::string z = "^XA\n^CI28\n";
  z += fmt::format("^PW{}\n^LL{}\n^LH0,0\n", dots(layout.width_mm), dots(layout.height_mm));
  for (const auto& t : layout.texts) {
    const int h = std::max(8, dots(t.font_mm));
    z += fmt::format("^FO{},{}^A0N,{},{}^FB{},1,0,C,0^FH_^FD{}^FS\n", dots(t.x),
                     dots(t.y + (t.height - t.font_mm) / 2), h, h, std::max(1, dots(t.width)), field_data(t.text));
  }
  if (layout.barcode) {
    const auto& b = *layout.barcode;
    const int h = std::max(1, dots(b.height_mm));
    // The number is drawn as a text of its own (or not at all), never by the printer.
    z += fmt::format("^FO{},{}^BY{},2,{}^BCN,{},N,N,N,A^FH_^FD{}^FS\n", dots(b.x), dots(b.y), b.module_dots, h, h,
                     field_data(b.data));
  }
  z += "^PQ1\n^XZ\n";
  return z;
}

}  // namespace quelmora::service::printing
