#pragma once

#include <string>

#include "printing/label_layout.hpp"

namespace quelmora::service::printing {

// ZPL II text (UTF-8, ^CI28), one label. Product texts are written hex-escaped, so a name with
// "^" or "~" cannot become a printer command.
std::string label_zpl(const LabelLayout& layout);

// A one-page PDF the size of the label.
std::string label_pdf(const LabelLayout& layout);

}  // namespace quelmora::service::printing
