// For the cold-start benchmark: the host ends once its first page has loaded and painted, and
// prints how long that took from the process's start.
#pragma once

#include <webkit2/webkit2.h>

#include <chrono>

#include "platform/process_control.hpp"

namespace quelmora::testing {

// Watches `view` from now on; `started` is when the process began.
void exit_after_first_paint(WebKitWebView* view, ProcessControl& process, std::chrono::steady_clock::time_point started);

}  // namespace quelmora::testing
