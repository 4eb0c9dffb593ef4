#include "saving/save_command.hpp"

#include "lib/args.hpp"
#include "saving/save_file.hpp"

namespace quelmora {

void register_save_command(CommandTable& commands, SaveDialog& dialog, TaskPool& pool) {
  static constexpr const char* kName = "save_file_with_dialog";
  commands.add(kName, [&dialog, &pool](const nlohmann::json& args, Reply reply) {
    std::string suggested_name;
    std::string contents;
    try {
      const Args decoded(kName, args);
      suggested_name = decoded.text("suggestedName");
      contents = decoded.text("contentsBase64");
    } catch (const CommandFailure& failure) {
      reply(CommandError{failure.what()});
      return;
    }
    pool.post([&dialog, reply = std::move(reply), suggested_name = std::move(suggested_name),
               contents = std::move(contents)] {
      Outcome outcome;
      try {
        const auto path = save_with_dialog(suggested_name, contents, dialog);
        outcome = path ? nlohmann::json(*path) : nlohmann::json(nullptr);
      } catch (const SaveFailure& failure) {
        outcome = CommandError{failure.what()};
      } catch (const std::exception& error) {
        outcome = CommandError{std::string("No se pudo guardar el archivo: ") + error.what()};
      }
      reply(std::move(outcome));
    });
  });
}

}  // namespace quelmora
