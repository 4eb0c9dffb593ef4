/*
 * Records each request, then returns the fixed answer. Only after hold_until_closed() does it
 * block first, until close_all() wakes every waiting ask.
 */
#include "platform/fake/scripted_save_dialog.hpp"

namespace quelmora {

SaveDialogAnswer ScriptedSaveDialog::answer_for_setting(std::string_view setting) {
  if (setting == "cancel") return SaveCancelled{};
  return SaveChosen{.path = std::filesystem::path(setting), .display = std::string(setting)};
}

void ScriptedSaveDialog::hold_until_closed() {
  std::lock_guard lock(mutex_);
  hold_ = true;
}

SaveDialogAnswer ScriptedSaveDialog::ask(const SaveDialogRequest& request) {
  std::unique_lock lock(mutex_);
  requests_.push_back(request);
  // Without hold_ the wait returns at once; closed_ is never reset, so after close_all no ask
  // blocks again.
  closed_changed_.wait(lock, [this] { return !hold_ || closed_; });
  return answer_;
}

void ScriptedSaveDialog::close_all() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  closed_changed_.notify_all();
}

std::vector<SaveDialogRequest> ScriptedSaveDialog::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

}  // namespace quelmora
