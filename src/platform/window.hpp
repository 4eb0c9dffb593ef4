// Seam: the window and its web view. Linux: platform/gtk (GTK 3 and WebKitGTK). Windows: the
// WebView2 backend is not written yet, because its SDK is not available where this is built; the
// Windows seams that exist (save dialog, opening an address, restart) are in platform/win32.
#pragma once

#include <string>

#include "lib/bridge.hpp"
#include "lib/bridge_scripts.hpp"
#include "lib/identity.hpp"
#include "lib/local_scheme.hpp"

namespace quelmora {

struct WindowLaunch {
  const WindowSettings& settings;
  std::string address;  // what the window loads first
  const BridgeScripts& scripts;
  const Bridge& bridge;
  const LocalScheme& local_scheme;
};

class WindowBackend {
 public:
  virtual ~WindowBackend() = default;
  // Opens the window and runs its loop until it closes or the process is told to exit; answers
  // the exit code. Throws std::runtime_error when the window cannot be made.
  virtual int run(const WindowLaunch& launch) = 0;
};

}  // namespace quelmora
