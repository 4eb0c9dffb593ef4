// Saving a file the page hands over, through the system's save dialog.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/save_dialog.hpp"

namespace quelmora {

// The rejection of a save, with its text ready for the page.
class SaveFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The text after the last "."; nothing for a name without "." or ending in ".".
std::optional<std::string> extension_of(std::string_view name);

// The dialog's type-filter label for an extension, whatever its letter case.
std::string filter_label(std::string_view extension);

SaveDialogRequest save_dialog_request(std::string_view suggested_name);

// Decodes the contents, asks the dialog and writes the file; a file already there is replaced only
// once the new one is whole on the disk. Answers the written path, or nothing when the user
// cancelled; throws SaveFailure otherwise.
std::optional<std::string> save_with_dialog(std::string_view suggested_name, std::string_view contents_base64,
                                            SaveDialog& dialog);

}  // namespace quelmora
