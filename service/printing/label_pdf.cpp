/*
 * Writes a LabelLayout as a one-page PDF with libharu, on a page sized to the label in points.
 * Each text is converted to Windows-1252 for the standard Helvetica font, shrunk again if it is
 * still wider than its box, centred, and placed on a baseline measured from the top. The barcode
 * is redrawn from code128_widths as filled rectangles. The document is held in a unique_ptr, so it
 * is freed on every exit, thrown errors included, and its saved stream is copied into the returned
 * string.
 */
#include "printing/label_output.hpp"

#include <hpdf.h>

#include <memory>
#include <stdexcept>

#include "printing/code128.hpp"

namespace quelmora::service::printing {

namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;

// The PDF's standard fonts read Windows-1252: Latin-1 letters keep their value, a few signs move.
std::string to_cp1252(const std::string& utf8) {
  std::string out;
  // A lead byte whose sequence runs past the end is taken as one byte and becomes '?'; four-byte
  // sequences are skipped whole and also become '?'.
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b0 = static_cast<unsigned char>(utf8[i]);
    char32_t cp = 0xFFFD;
    std::size_t len = 1;
    if (b0 < 0x80) {
      cp = b0;
    } else if ((b0 & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
      cp = ((b0 & 0x1F) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F);
      len = 2;
    } else if ((b0 & 0xF0) == 0xE0 && i + 2 < utf8.size()) {
      cp = ((b0 & 0x0F) << 12) | ((static_cast<unsigned char>(utf8[i + 1]) & 0x3F) << 6) |
           (static_cast<unsigned char>(utf8[i + 2]) & 0x3F);
      len = 3;
    } else if ((b0 & 0xF8) == 0xF0 && i + 3 < utf8.size()) {
      len = 4;
    }
    i += len;
    if (cp < 0x20) {
      out += ' ';
    } else if (cp < 0x7F || (cp >= 0xA0 && cp <= 0xFF)) {
      out += static_cast<char>(cp);
    } else {
      switch (cp) {
        case 0x20AC: out += '\x80'; break;
        case 0x2026: out += '\x85'; break;
        case 0x2018: out += '\x91'; break;
        case 0x2019: out += '\x92'; break;
        case 0x201C: out += '\x93'; break;
        case 0x201D: out += '\x94'; break;
        case 0x2022: out += '\x95'; break;
        case 0x2013: out += '\x96'; break;
        case 0x2014: out += '\x97'; break;
        default: out += '?';
      }
    }
  }
  return out;
}

struct DocDeleter {
  void operator()(HPDF_Doc d) const { HPDF_Free(d); }
};

}  // namespace

std::string label_pdf(const LabelLayout& layout) {
  // The deleter runs HPDF_Free when doc leaves scope.
  std::unique_ptr<std::remove_pointer_t<HPDF_Doc>, DocDeleter> doc(HPDF_New(nullptr, nullptr));
  if (!doc) throw std::runtime_error("libharu could not start a document");
  HPDF_Doc pdf = doc.get();
  HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL);
  HPDF_Page page = HPDF_AddPage(pdf);
  const double page_h = layout.height_mm * kPointsPerMm;
  HPDF_Page_SetWidth(page, static_cast<HPDF_REAL>(layout.width_mm * kPointsPerMm));
  HPDF_Page_SetHeight(page, static_cast<HPDF_REAL>(page_h));
  // WinAnsiEncoding matches the Windows-1252 bytes that to_cp1252 writes.
  HPDF_Font font = HPDF_GetFont(pdf, "Helvetica", "WinAnsiEncoding");
  if (font == nullptr) throw std::runtime_error("libharu has no Helvetica");

  for (const auto& t : layout.texts) {
    const std::string text = to_cp1252(t.text);
    // A character's height is about 0.72 of the font size; shrink a text that is wider than its box.
    double size = t.font_mm * kPointsPerMm / 0.72;
    HPDF_Page_SetFontAndSize(page, font, static_cast<HPDF_REAL>(size));
    double width = HPDF_Page_TextWidth(page, text.c_str());
    const double room = t.width * kPointsPerMm;
    if (width > room && width > 0) {
      // Text width grows in proportion to the font size, so scaling the size by room / width
      // brings the text to the width of the box.
      size *= room / width;
      HPDF_Page_SetFontAndSize(page, font, static_cast<HPDF_REAL>(size));
      width = HPDF_Page_TextWidth(page, text.c_str());
    }
    // Centres the text horizontally within its box, in points.
    const double x = t.x * kPointsPerMm + (room - width) / 2;
    // PDF measures up from the bottom, so the layout's distances from the top are flipped against
    // the page height. The baseline sits half a character below the middle of the box. Example: a
    // box at y 0, 4.58 mm high, with a 3.21 mm font puts the baseline 3.9 mm from the top.
    const double baseline = page_h - (t.y + t.height / 2 + t.font_mm / 2) * kPointsPerMm;
    HPDF_Page_BeginText(page);
    HPDF_Page_TextOut(page, static_cast<HPDF_REAL>(x), static_cast<HPDF_REAL>(baseline), text.c_str());
    HPDF_Page_EndText(page);
  }

  if (layout.barcode) {
    const auto& b = *layout.barcode;
    const double module = b.module_dots * kDotMm * kPointsPerMm;
    // The bottom edge of the bars, flipped from the layout's top-left y.
    const double bottom = page_h - (b.y + b.height_mm) * kPointsPerMm;
    double x = b.x * kPointsPerMm;
    // Widths alternate bar and space, starting with a bar; only bars add rectangles, and the
    // single HPDF_Page_Fill fills them all at once.
    bool bar = true;
    for (const int w : code128_widths(b.data)) {
      if (bar) {
        HPDF_Page_Rectangle(page, static_cast<HPDF_REAL>(x), static_cast<HPDF_REAL>(bottom),
                            static_cast<HPDF_REAL>(w * module), static_cast<HPDF_REAL>(b.height_mm * kPointsPerMm));
      }
      x += w * module;
      bar = !bar;
    }
    HPDF_Page_Fill(page);
  }

  if (HPDF_SaveToStream(pdf) != HPDF_OK) throw std::runtime_error("libharu could not write the document");
  HPDF_UINT32 size = HPDF_GetStreamSize(pdf);
  std::string out(size, '\0');
  HPDF_UINT32 read = size;
  // read is updated to the number of bytes actually copied, and the string is trimmed to it.
  HPDF_ReadFromStream(pdf, reinterpret_cast<HPDF_BYTE*>(out.data()), &read);
  out.resize(read);
  return out;
}

}  // namespace quelmora::service::printing
