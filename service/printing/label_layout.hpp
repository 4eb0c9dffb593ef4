#pragma once

// A product label laid out once, in millimetres, and then written as ZPL (thermal label printers)
// or PDF (any other printer), so both forms put the same things in the same places.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quelmora::service::printing {

struct LabelProduct {
  std::string name;
  std::int64_t price = 0;
  std::string barcode;  // else the SKU is used
  std::string sku;
  std::string category;
  std::string brand;
  std::string size;
  std::string measurement;  // "500 g", or for a bulk product "por kg"
  std::string material;
};

// The label settings of a company (defaults already merged), ready to lay out.
struct LabelSettings {
  std::string size = "small_38x25";
  double width_mm = 38;
  double height_mm = 25;
  // Jewellery labels have two faces side by side; the others stack face A over face B.
  bool side_by_side = false;
  double face_width_mm = 0;    // side by side only
  double face_b_x_mm = 0;      // side by side only: where face B begins
  std::vector<std::string> default_fields{"name", "price", "size"};
  std::map<std::string, std::vector<std::string>> category_fields;
  double margin_top = 0, margin_bottom = 0, margin_left = 0, margin_right = 0;
  double face_a_scale = 1, face_b_scale = 1;
  std::string number_position = "above";  // above, below, hidden

  static LabelSettings from_company(const nlohmann::json& company);
};

// The content fields of face A for a product of `category`: its exception, else the default.
const std::vector<std::string>& label_fields_for(const LabelSettings& settings, const std::string& category);

// Printer dots are 1/8 mm (203 dpi); bar widths are whole dots so the printer draws them exactly.
inline constexpr double kDotMm = 0.125;

struct LabelText {
  double x, y, width, height;  // the line's box; text centred in it
  double font_mm;              // character height
  std::string text;            // UTF-8
};

struct LabelBarcode {
  double x, y;  // top-left corner of the bars
  int module_dots;
  double height_mm;
  std::string data;
};

struct LabelLayout {
  double width_mm = 0;
  double height_mm = 0;
  std::vector<LabelText> texts;
  std::optional<LabelBarcode> barcode;
};

LabelLayout lay_out_label(const LabelProduct& product, const LabelSettings& settings);

}  // namespace quelmora::service::printing
