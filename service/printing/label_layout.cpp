/*
 * Places a product label's content in millimetres. LabelSettings::from_company reads and bounds
 * the company's label options. lay_out_label then splits the label into face A (text lines) and
 * face B (barcode) and fills each. Face A's lines come from the category's field list through
 * label_fields_for and field_text. Face B's code is the barcode, else the SKU, sized by its Code
 * 128 module count so every bar is a whole number of printer dots.
 */
#include "printing/label_layout.hpp"

#include <algorithm>
#include <array>

#include "common/money_text.hpp"
#include "printing/code128.hpp"

namespace quelmora::service::printing {

namespace {

struct Preset {
  const char* value;
  double width, height;
};

// Sizes are in millimetres; for an unknown name from_company uses entry 2, small_38x25.
constexpr std::array<Preset, 11> kPresets{{
    {"medium_50x30", 50, 30},
    {"rectangular_40x25", 40, 25},
    {"small_38x25", 38, 25},
    {"small_30x20", 30, 20},
    {"square_25x25", 25, 25},
    {"rectangular_60x30", 60, 30},
    {"large_100x50", 100, 50},
    {"shipping_100x150", 100, 150},
    {"a4_avery", 210, 297},
    {"jewelry_butterfly_55x12", 55, 12},
    {"jewelry_barbell_60x10", 60, 10},
}};

// A missing key or a value of another JSON type gives the fallback instead of throwing.
double number_or(const nlohmann::json& j, const char* key, double fallback) {
  const auto it = j.find(key);
  return it != j.end() && it->is_number() ? it->get<double>() : fallback;
}

std::string text_or(const nlohmann::json& j, const char* key, const char* fallback) {
  const auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string(fallback);
}

// Anything that is not an array gives an empty list, and entries that are not strings are skipped.
std::vector<std::string> field_list(const nlohmann::json& list) {
  std::vector<std::string> out;
  if (!list.is_array()) return out;
  for (const auto& f : list) {
    if (f.is_string()) out.push_back(f.get<std::string>());
  }
  return out;
}

struct Box {
  double x, y, w, h;
};

// The printers' and the PDF's fonts average about 0.6 of their height per character: a text
// longer than its line gets smaller characters instead of running off the label.
double fitting_font(const std::string& text, double width, double font) {
  // Counts UTF-8 lead bytes, so an accented letter counts once. Example: 20 characters on a 38 mm
  // line with a 5 mm font give 38 / (20 · 0.6) ≈ 3.17 mm.
  std::size_t characters = 0;
  for (const char c : text) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  if (characters == 0) return font;
  return std::max(0.8, std::min(font, width / (static_cast<double>(characters) * 0.6)));
}

std::string field_text(const LabelProduct& p, const std::string& field) {
  if (field == "name") return p.name;
  if (field == "price") return pesos(p.price);
  if (field == "measurement") return p.measurement;
  if (field == "size") return p.size;
  if (field == "material") return p.material;
  if (field == "brand") return p.brand;
  if (field == "category") return p.category;
  // Unknown field names give empty text, which lay_out_label drops instead of making a line.
  return {};
}

void lay_out_face_a(LabelLayout& out, const std::vector<std::string>& lines, const Box& face, double scale) {
  if (lines.empty() || face.h <= 0 || face.w <= 0) return;
  const double n = static_cast<double>(lines.size());
  // Each line gets an equal share of the face, capped at 8 mm and then scaled, and the block is
  // centred vertically. Example: a 13.75 mm face with 3 lines gives 4.58 mm lines and a 3.21 mm
  // font before fitting.
  const double line_h = std::min(face.h / n, 8.0) * scale;
  const double block = line_h * n;
  double y = face.y + (face.h - block) / 2;
  for (const auto& text : lines) {
    out.texts.push_back(LabelText{face.x, y, face.w, line_h, fitting_font(text, face.w, std::max(1.0, line_h * 0.7)), text});
    y += line_h;
  }
}

void lay_out_face_b(LabelLayout& out, const std::string& code, const std::string& position, const Box& face,
                    double scale) {
  if (code.empty() || face.h <= 0 || face.w <= 0) return;
  const bool number = position != "hidden";
  // The number takes a quarter of the face, at most 2.5 mm, then scaled; "hidden" removes it and
  // its gap.
  const double number_h = number ? std::min(2.5, face.h * 0.25) * scale : 0;
  const double gap = number ? 0.4 : 0;
  // The bars take what the number and the gap leave, at most three quarters of the face times the
  // scale, and never less than 1 mm.
  const double bars_h = std::max(1.0, std::min(face.h - number_h - gap, face.h * 0.75 * scale));
  const int modules = code128_module_count(code);
  // Whole dots per module, from 1 to 4. Example: "1234" has 57 modules (four 11-module symbols
  // plus the 13-module stop); a 38 mm face is 304 dots, and 304 / 57 = 5, clamped to 4. The bars
  // are then 28.5 mm wide and start 4.75 mm in.
  const int module_dots = std::clamp(static_cast<int>(face.w / kDotMm) / modules, 1, 4);
  const double bars_w = modules * module_dots * kDotMm;
  const double block = number_h + gap + bars_h;
  double y = face.y + (face.h - block) / 2;
  const double bars_x = face.x + (face.w - bars_w) / 2;
  // A position other than above, below or hidden reserves the number's room but writes no number
  // text.
  if (number && position == "above") {
    out.texts.push_back(LabelText{face.x, y, face.w, number_h, fitting_font(code, face.w, std::max(1.0, number_h * 0.85)), code});
    y += number_h + gap;
  }
  out.barcode = LabelBarcode{bars_x, y, module_dots, bars_h, code};
  y += bars_h + gap;
  if (number && position == "below") {
    out.texts.push_back(LabelText{face.x, y, face.w, number_h, fitting_font(code, face.w, std::max(1.0, number_h * 0.85)), code});
  }
}

}  // namespace

LabelSettings LabelSettings::from_company(const nlohmann::json& company) {
  LabelSettings s;
  s.size = text_or(company, "label_size", "small_38x25");
  if (s.size == "custom") {
    // Each side of a custom size is bounded to 5–200 mm.
    s.width_mm = std::clamp(number_or(company, "label_custom_width_mm", 40), 5.0, 200.0);
    s.height_mm = std::clamp(number_or(company, "label_custom_height_mm", 25), 5.0, 200.0);
  } else {
    const auto it = std::find_if(kPresets.begin(), kPresets.end(), [&](const Preset& p) { return s.size == p.value; });
    const Preset& preset = it == kPresets.end() ? kPresets[2] : *it;
    // The name is rewritten to the matched preset so the jewellery checks below see a known value.
    s.size = preset.value;
    s.width_mm = preset.width;
    s.height_mm = preset.height;
  }
  if (s.size == "jewelry_butterfly_55x12") {
    // Two 20 mm faces side by side; the rest is the adhesive flap.
    s.side_by_side = true;
    s.face_width_mm = 20;
    s.face_b_x_mm = 20;
  } else if (s.size == "jewelry_barbell_60x10") {
    // A face at each end of the bar.
    s.side_by_side = true;
    s.face_width_mm = 20;
    s.face_b_x_mm = 40;
  }
  // Without an array, the built-in name, price and size list stays.
  if (const auto it = company.find("label_default_fields"); it != company.end() && it->is_array()) {
    s.default_fields = field_list(*it);
  }
  if (const auto it = company.find("label_category_overrides"); it != company.end() && it->is_object()) {
    // Each category maps to its own list; a value that is not an array gives an empty list, so
    // that category's face A stays empty.
    for (const auto& [category, fields] : it->items()) s.category_fields[category] = field_list(fields);
  }
  // Margins are bounded to ±10 mm and scales to 0.2–2; the number position is kept as written.
  s.margin_top = std::clamp(number_or(company, "label_margin_top_mm", 0), -10.0, 10.0);
  s.margin_bottom = std::clamp(number_or(company, "label_margin_bottom_mm", 0), -10.0, 10.0);
  s.margin_left = std::clamp(number_or(company, "label_margin_left_mm", 0), -10.0, 10.0);
  s.margin_right = std::clamp(number_or(company, "label_margin_right_mm", 0), -10.0, 10.0);
  s.face_a_scale = std::clamp(number_or(company, "label_face_a_scale", 1), 0.2, 2.0);
  s.face_b_scale = std::clamp(number_or(company, "label_face_b_scale", 1), 0.2, 2.0);
  s.number_position = text_or(company, "label_barcode_text_position", "above");
  return s;
}

const std::vector<std::string>& label_fields_for(const LabelSettings& settings, const std::string& category) {
  const auto it = settings.category_fields.find(category);
  // The returned reference is valid only as long as `settings` lives.
  return it == settings.category_fields.end() ? settings.default_fields : it->second;
}

LabelLayout lay_out_label(const LabelProduct& product, const LabelSettings& settings) {
  LabelLayout out;
  out.width_mm = settings.width_mm;
  out.height_mm = settings.height_mm;

  std::vector<std::string> lines;
  for (const auto& field : label_fields_for(settings, product.category)) {
    std::string text = field_text(product, field);
    if (!text.empty()) lines.push_back(std::move(text));
  }
  // If both the barcode and the SKU are empty, no barcode is placed.
  const std::string code = !product.barcode.empty() ? product.barcode : product.sku;

  // Positive margins push the content inwards, negative ones towards the edge.
  const double top = settings.margin_top;
  // Both faces share one vertical band: the label height less the top and bottom margins.
  const double height = settings.height_mm - settings.margin_top - settings.margin_bottom;
  Box face_a{}, face_b{};
  if (settings.side_by_side) {
    face_a = Box{settings.margin_left, top, settings.face_width_mm - settings.margin_left, height};
    // Face B starts at the fixed offset of its face; only its width is reduced by the right
    // margin.
    face_b = Box{settings.face_b_x_mm, top, settings.face_width_mm - settings.margin_right, height};
  } else {
    const Box all{settings.margin_left, top, settings.width_mm - settings.margin_left - settings.margin_right, height};
    // With one kind of content, that content takes the whole area; with both, face A takes the
    // upper 55% and face B the rest. On a 38×25 mm label without margins, face A is 13.75 mm high
    // and face B starts at 13.75 mm and is 11.25 mm high.
    if (lines.empty()) {
      face_b = all;
    } else if (code.empty()) {
      face_a = all;
    } else {
      face_a = Box{all.x, all.y, all.w, all.h * 0.55};
      face_b = Box{all.x, all.y + all.h * 0.55, all.w, all.h * 0.45};
    }
  }
  lay_out_face_a(out, lines, face_a, settings.face_a_scale);
  lay_out_face_b(out, code, settings.number_position, face_b, settings.face_b_scale);
  return out;
}

}  // namespace quelmora::service::printing
