// The save dialog on Linux: GTK's file chooser, opened on the window's thread for a worker that waits.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <mutex>
#include <set>

#include "platform/save_dialog.hpp"

namespace quelmora {

class GtkSaveDialog : public SaveDialog {
 public:
  // `parent` answers the window the dialogs belong to (or null), read on the window's thread.
  explicit GtkSaveDialog(std::function<GtkWindow*()> parent) : parent_(std::move(parent)) {}
  ~GtkSaveDialog() override;

  // Blocks the calling worker; the dialog itself lives on the thread running the default main context.
  SaveDialogAnswer ask(const SaveDialogRequest& request) override;

  // Every open dialog answers that it vanished, and so does every later request.
  void close_all() override;

  struct Pending;

 private:
  static gboolean open_on_main(gpointer data);

  std::function<GtkWindow*()> parent_;
  std::mutex mutex_;
  bool closed_ = false;
  std::set<GtkWidget*> open_;
  friend struct Pending;
};

}  // namespace quelmora
