// Serving the embedded copy of the user interface under the host's local scheme.
#pragma once

#include <string>
#include <string_view>

#include "lib/asset_hash.hpp"

namespace quelmora {

struct SchemeResponse {
  int status = 200;
  std::string path;  // the table entry that answered
  std::string content_type;
  std::string body;
  std::string content_security_policy;  // empty for anything but HTML
};

class LocalScheme {
 public:
  LocalScheme(const AssetTable& table, std::string content_security_policy)
      : table_(table), csp_(std::move(content_security_policy)) {}

  // `path` is the decoded path of the request, "/vender" for "quelmora://app/vender?x=1". A path
  // that names no file answers the start page, as a single-page interface needs.
  SchemeResponse serve(std::string_view path) const;

 private:
  const AssetTable& table_;
  std::string csp_;
};

// The content type by file extension; unknown extensions are served as plain bytes.
std::string content_type_for(std::string_view path);

}  // namespace quelmora
