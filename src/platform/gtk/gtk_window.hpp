// The window and web view on Linux: GTK 3 and WebKitGTK.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>

#include "platform/gtk/gtk_process_control.hpp"
#include "platform/window.hpp"

namespace quelmora {

// Gives a GTK window the title, sizes, colour, position and flags of the settings.
void apply_window_settings(GtkWindow* window, const WindowSettings& settings);

// Told about the web view once it exists, before it loads anything, with the control that ends
// the process.
using ViewWatcher = std::function<void(WebKitWebView* view, ProcessControl& process)>;

class GtkWindowBackend : public WindowBackend {
 public:
  explicit GtkWindowBackend(GtkProcessControl& process, ViewWatcher watch_view = {})
      : process_(process), watch_view_(std::move(watch_view)) {}

  int run(const WindowLaunch& launch) override;

  // The main window while it exists, for the dialogs that belong to it.
  GtkWindow* window() const { return window_; }

 private:
  GtkProcessControl& process_;
  ViewWatcher watch_view_;
  GtkWindow* window_ = nullptr;
};

}  // namespace quelmora
