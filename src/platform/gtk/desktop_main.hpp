#pragma once

#include "lib/asset_hash.hpp"
#include "platform/gtk/gtk_window.hpp"
#include "platform/save_dialog.hpp"
#include "platform/url_opener.hpp"

namespace quelmora {

// Parts a test build of the host puts in place of the system's own. The shipped host passes none:
// it holds no fake and reads no test switch.
struct DesktopReplacements {
  SaveDialog* save_dialog = nullptr;  // instead of GTK's file chooser
  UrlOpener* url_opener = nullptr;    // instead of the desktop's default handler
  ViewWatcher watch_view;             // told about the web view once it exists
};

// The whole life of the Linux host: start-up, the window's loop, the exit code. Anything that keeps
// it from running ends here with the fatal message.
int run_desktop(int argc, char** argv, const AssetTable& assets, const DesktopReplacements& replacements = {});

}  // namespace quelmora
