// The save dialog on Windows: the common dialog's GetSaveFileNameW, run on the asking worker.
#pragma once

#include <windows.h>

#include <string>

#include "platform/save_dialog.hpp"

namespace quelmora {

// "Archivo JSON\0*.json\0\0"; empty when the request has no filter.
std::wstring save_filter_text(const SaveDialogRequest& request);

class Win32SaveDialog : public SaveDialog {
 public:
  explicit Win32SaveDialog(HWND owner) : owner_(owner) {}
  SaveDialogAnswer ask(const SaveDialogRequest& request) override;

 private:
  HWND owner_;
};

}  // namespace quelmora
