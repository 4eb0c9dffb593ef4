#pragma once

#include "platform/url_opener.hpp"

namespace quelmora {

// The desktop's default handler for the address's scheme.
class GtkUrlOpener : public UrlOpener {
 public:
  void open(const std::string& address) override;
};

}  // namespace quelmora
