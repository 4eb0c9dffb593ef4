// Seam: opening an address with the system's default handler.
#pragma once

#include <string>

namespace quelmora {

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // Throws std::runtime_error with the system's description when nothing could open it.
  virtual void open(const std::string& address) = 0;
};

}  // namespace quelmora
