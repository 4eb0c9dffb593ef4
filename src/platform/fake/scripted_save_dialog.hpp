// A save dialog that answers what a test chose, and remembers what it was asked.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/save_dialog.hpp"

namespace quelmora {

class ScriptedSaveDialog : public SaveDialog {
 public:
  explicit ScriptedSaveDialog(SaveDialogAnswer answer) : answer_(std::move(answer)) {}

  // "cancel" cancels; anything else is the path the user "chose".
  static SaveDialogAnswer answer_for_setting(std::string_view setting);

  SaveDialogAnswer ask(const SaveDialogRequest& request) override;
  std::vector<SaveDialogRequest> requests() const;

 private:
  SaveDialogAnswer answer_;
  mutable std::mutex mutex_;
  std::vector<SaveDialogRequest> requests_;
};

}  // namespace quelmora
