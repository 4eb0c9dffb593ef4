// The origin (scheme, host, port) of an address, enough to compare pages with the service origin.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quelmora {

struct Origin {
  std::string scheme;  // lower case, without ":"
  std::string host;    // lower case; IPv6 literals keep their brackets
  int port = -1;       // the scheme's default port when the address names none; -1 when it has none

  bool operator==(const Origin&) const = default;
};

// Reads the origin of an absolute hierarchical address ("scheme://authority/…"); nothing for anything
// else (relative addresses, "about:blank", "data:…", "mailto:…").
std::optional<Origin> parse_origin(std::string_view address);

// The text form without a trailing slash, as pages see it: "http://127.0.0.1:8787".
std::string origin_text(const Origin& origin);

}  // namespace quelmora
