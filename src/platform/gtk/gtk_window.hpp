// The window and web view on Linux: GTK 3 and WebKitGTK.
#pragma once

#include <gtk/gtk.h>

#include <chrono>

#include "platform/gtk/gtk_process_control.hpp"
#include "platform/window.hpp"

namespace quelmora {

// Gives a GTK window the title, sizes, colour, position and flags of the settings.
void apply_window_settings(GtkWindow* window, const WindowSettings& settings);

class GtkWindowBackend : public WindowBackend {
 public:
  struct TestHooks {
    // Ends the process once the first page has loaded and painted, printing the time it took.
    bool exit_after_first_paint = false;
    std::chrono::steady_clock::time_point started;
  };

  GtkWindowBackend(GtkProcessControl& process, TestHooks hooks) : process_(process), hooks_(hooks) {}

  int run(const WindowLaunch& launch) override;

  // The main window while it exists, for the dialogs that belong to it.
  GtkWindow* window() const { return window_; }

 private:
  GtkProcessControl& process_;
  TestHooks hooks_;
  GtkWindow* window_ = nullptr;
};

}  // namespace quelmora
