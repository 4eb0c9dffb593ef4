/*
 * Maps request paths to embedded assets. serve tries a fixed list of candidate paths and
 * decompresses the first that the table holds. It labels the response with content_type_for and
 * attaches the stored content-security policy only to HTML.
 */
#include "lib/local_scheme.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "lib/asset_table.hpp"

namespace quelmora {

std::string content_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 20> kTypes{{
      {"html", "text/html; charset=utf-8"},
      {"js", "text/javascript; charset=utf-8"},
      {"mjs", "text/javascript; charset=utf-8"},
      {"css", "text/css; charset=utf-8"},
      {"json", "application/json"},
      {"map", "application/json"},
      {"webmanifest", "application/manifest+json"},
      {"txt", "text/plain; charset=utf-8"},
      {"svg", "image/svg+xml"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"ico", "image/x-icon"},
      {"ttf", "font/ttf"},
      {"otf", "font/otf"},
      {"woff", "font/woff"},
      {"woff2", "font/woff2"},
      {"wasm", "application/wasm"},
  }};
  // rfind gives npos when there is no slash, and npos + 1 wraps to 0, so the whole path becomes
  // the name; "/assets/App.JS" gives "js", while "/a.b/c" has no extension.
  const auto name = path.substr(path.rfind('/') + 1);
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  // A trailing dot leaves an empty extension, which matches no entry and falls through to plain
  // bytes.
  std::string extension(name.substr(dot + 1));
  std::ranges::transform(extension, extension.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const auto& [known, type] : kTypes) {
    if (known == extension) return std::string(type);
  }
  return "application/octet-stream";
}

SchemeResponse LocalScheme::serve(std::string_view path) const {
  // An empty path means the start page.
  const std::string requested = path.empty() ? "/index.html" : std::string(path);
  // "/vender" tries "/vender", "/vender.html", "/vender/index.html" and then "/index.html", so any
  // unknown route still gets the start page with status 200.
  const std::string candidates[] = {requested, requested + ".html", requested + "/index.html", "/index.html"};
  for (const auto& candidate : candidates) {
    const AssetEntry* entry = table_.find(candidate);
    if (entry == nullptr) continue;
    // decompress_asset throws std::runtime_error for an entry that does not decompress to its
    // stored size, and serve does not catch it.
    SchemeResponse response{
        .status = 200,
        .path = candidate,
        .content_type = content_type_for(candidate),
        .body = decompress_asset(*entry),
        .content_security_policy = {},
    };
    // starts_with covers the charset suffix that the HTML type carries here.
    if (response.content_type.starts_with("text/html")) response.content_security_policy = csp_;
    return response;
  }
  // Reached only when even "/index.html" is missing from the table.
  return SchemeResponse{.status = 404, .path = {}, .content_type = "text/plain; charset=utf-8",
                        .body = "No encontrado", .content_security_policy = {}};
}

}  // namespace quelmora
