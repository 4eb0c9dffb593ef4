/*
 * Saves Base64 contents from the page through the platform save dialog. The contents are decoded
 * before the dialog opens, and the suggested name's extension picks the dialog's type filter. The
 * dialog's answer is a variant, dispatched with an overloaded visitor: a chosen path is written
 * through replace_file and a cancel yields nothing. Every other answer becomes a SaveFailure.
 */
#include "saving/save_file.hpp"

#include <array>
#include <utility>

#include "platform/file_replace.hpp"
#include "saving/base64.hpp"

namespace quelmora {
namespace {

// Combines the lambdas into one callable whose operator() overloads pick the handler for each
// answer type. The deduction guide lets Visitor{...} be written without template arguments.
template <class... Ts>
struct Visitor : Ts... {
  using Ts::operator()...;
};
template <class... Ts>
Visitor(Ts...) -> Visitor<Ts...>;

// Only A to Z change, so UTF-8 bytes of other letters pass through untouched.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

std::optional<std::string> extension_of(std::string_view name) {
  // rfind takes the last dot: "cierre.tar.CSV" gives "CSV", ".json" gives "json", and "a." gives
  // nothing.
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot + 1 == name.size()) return std::nullopt;
  return std::string(name.substr(dot + 1));
}

std::string filter_label(std::string_view extension) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kLabels{{
      {"json", "Archivo JSON"},
      {"pdf", "Documento PDF"},
      {"csv", "Planilla CSV"},
      {"bin", "Archivo de impresión"},
      {"xml", "Archivo XML"},
  }};
  const auto lowered = ascii_lower(extension);
  for (const auto& [known, label] : kLabels) {
    if (known == lowered) return std::string(label);
  }
  return "Archivo";
}

SaveDialogRequest save_dialog_request(std::string_view suggested_name) {
  SaveDialogRequest request{.suggested_name = std::string(suggested_name), .filter = std::nullopt};
  if (const auto extension = extension_of(suggested_name)) {
    // The pattern keeps the extension's original case; only the label lookup ignores case.
    request.filter = SaveFilter{.label = filter_label(*extension), .pattern = *extension};
  }
  return request;
}

std::optional<std::string> save_with_dialog(std::string_view suggested_name, std::string_view contents_base64,
                                            SaveDialog& dialog) {
  std::vector<std::uint8_t> bytes;
  try {
    // Decoding first means bad contents are reported without ever showing the dialog.
    bytes = decode_base64(contents_base64);
  } catch (const Base64Error& error) {
    throw SaveFailure(std::string("No se pudo leer el contenido del archivo: ") + error.what());
  }

  const auto answer = dialog.ask(save_dialog_request(suggested_name));
  // std::visit fails to compile unless every alternative of the answer has a handler here.
  return std::visit(
      Visitor{
          [&](const SaveChosen& chosen) -> std::optional<std::string> {
            try {
              replace_file(chosen.path, bytes);
            } catch (const std::runtime_error& error) {
              throw SaveFailure(std::string("No se pudo guardar el archivo: ") + error.what());
            }
            return chosen.display;
          },
          [](const SaveCancelled&) -> std::optional<std::string> { return std::nullopt; },
          [](const SaveVanished&) -> std::optional<std::string> {
            throw SaveFailure("El diálogo de guardado se cerró de forma inesperada.");
          },
          [](const SaveNotAPath& not_a_path) -> std::optional<std::string> {
            throw SaveFailure("Ruta de guardado inválida: " + not_a_path.reason);
          },
      },
      answer);
}

}  // namespace quelmora
