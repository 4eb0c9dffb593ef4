/*
 * Registers the save command on the task pool. It reads a suggested name and Base64 contents, and
 * answers the saved path, or JSON null when the user cancelled.
 */
#include "saving/save_command.hpp"

#include "lib/args.hpp"
#include "saving/save_file.hpp"

namespace quelmora {

void register_save_command(CommandTable& commands, SaveDialog& dialog, TaskPool& pool) {
  static constexpr const char* kName = "save_file_with_dialog";
  commands.add_pooled(kName, pool, [&dialog](const nlohmann::json& args) -> nlohmann::ordered_json {
    // Argument errors are thrown here, outside the try, so their text reaches the page unchanged.
    const Args decoded(kName, args);
    const std::string suggested_name = decoded.text("suggestedName");
    const std::string contents = decoded.text("contentsBase64");
    try {
      const auto path = save_with_dialog(suggested_name, contents, dialog);
      return path ? nlohmann::ordered_json(*path) : nlohmann::ordered_json(nullptr);
    } catch (const SaveFailure& failure) {
      throw CommandFailure(failure.what());
    } catch (const std::exception& error) {
      throw CommandFailure(std::string("No se pudo guardar el archivo: ") + error.what());
    }
  });
}

}  // namespace quelmora
