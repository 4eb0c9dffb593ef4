#pragma once

#include "platform/url_opener.hpp"

namespace quelmora {

// The shell's default handler for the address's scheme.
class Win32UrlOpener : public UrlOpener {
 public:
  void open(const std::string& address) override;
};

}  // namespace quelmora
