// A save dialog that answers what a test chose, and remembers what it was asked.
#pragma once

#include <condition_variable>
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

  // From now on the answer comes only once close_all() was called: the person's answer crosses
  // the window's closing, and the save runs on after the window's loop has ended.
  void hold_until_closed();

  SaveDialogAnswer ask(const SaveDialogRequest& request) override;
  void close_all() override;
  std::vector<SaveDialogRequest> requests() const;

 private:
  SaveDialogAnswer answer_;
  mutable std::mutex mutex_;
  std::condition_variable closed_changed_;
  bool hold_ = false;
  bool closed_ = false;
  std::vector<SaveDialogRequest> requests_;
};

}  // namespace quelmora
