#pragma once

#include "platform/process_control.hpp"

namespace quelmora {

class Win32ProcessControl : public ProcessControl {
 public:
  // Ends the thread's message loop with `code`.
  void exit(int code) override;
  // Starts this program again with the command line it was given.
  void restart() override;
};

}  // namespace quelmora
