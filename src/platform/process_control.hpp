// Seam: ending the process, and starting the application again.
#pragma once

namespace quelmora {

class ProcessControl {
 public:
  virtual ~ProcessControl() = default;
  // Ends the window's loop; the process then exits with `code`.
  virtual void exit(int code) = 0;
  // Starts a new instance with the same arguments, then ends this one with code 0. Throws
  // std::runtime_error, and keeps this instance running, when the new one cannot start.
  virtual void restart() = 0;
};

}  // namespace quelmora
