#include "platform/fake/scripted_save_dialog.hpp"

namespace quelmora {

SaveDialogAnswer ScriptedSaveDialog::answer_for_setting(std::string_view setting) {
  if (setting == "cancel") return SaveCancelled{};
  return SaveChosen{.path = std::filesystem::path(setting), .display = std::string(setting)};
}

SaveDialogAnswer ScriptedSaveDialog::ask(const SaveDialogRequest& request) {
  std::lock_guard lock(mutex_);
  requests_.push_back(request);
  return answer_;
}

std::vector<SaveDialogRequest> ScriptedSaveDialog::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

}  // namespace quelmora
