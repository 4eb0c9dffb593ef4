/*
 * Serves the built interface from a folder. find_file_under turns a URL path into a canonical file
 * path. It refuses dot segments, backslashes, NULs and any path whose real location leaves the
 * root. read_whole_file loads the file, and content_type_for picks its type by extension.
 * StaticUi::serve first needs a readable index.html, answering 503 without one, then sends the
 * requested file or falls back to index.html.
 */
#include "http/static_ui.hpp"

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>

#include "http/contract.hpp"

namespace quelmora::service {

namespace fs = std::filesystem;

namespace {

constexpr const char* kNotBuilt = "La interfaz no está compilada: ejecuta make run.\n";
// 31536000 seconds is 365 days; only paths under /assets/ get this.
constexpr const char* kHashedAssets = "public, max-age=31536000, immutable";
// index.html names the hashed assets of the current build, so it must be checked every time.
constexpr const char* kAlwaysRevalidate = "no-cache";

// Compares whole path components, not characters. Root /srv/ui and candidate /srv/ui2/x differ at
// "ui" against "ui2", so this returns false where a string-prefix test would pass. Both paths are
// canonical when called.
bool inside(const fs::path& root, const fs::path& candidate) {
  auto r = root.begin();
  auto c = candidate.begin();
  for (; r != root.end(); ++r, ++c) {
    if (c == candidate.end() || *r != *c) return false;
  }
  return true;
}

void send_file(httplib::Response& res, const fs::path& file, std::string body, bool hashed_asset) {
  res.status = 200;
  res.set_header("Cache-Control", hashed_asset ? kHashedAssets : kAlwaysRevalidate);
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_content(std::move(body), content_type_for(file));
}

}  // namespace

// A root that cannot be canonicalised, such as a missing folder, answers Missing, so serve reports
// the interface as not built.
FileUnderRoot find_file_under(const fs::path& root, std::string_view url_path) {
  std::error_code ec;
  const fs::path real_root = fs::canonical(root, ec);
  if (ec) return {FileUnderRoot::Outcome::Missing, {}};

  fs::path relative;
  std::size_t start = 0;
  // Uses <= so the text after the last slash is also read. "/a/b" yields "", "a", "b", and empty
  // segments from a leading or doubled slash are skipped.
  while (start <= url_path.size()) {
    const std::size_t end = std::min(url_path.find('/', start), url_path.size());
    const std::string_view segment = url_path.substr(start, end - start);
    start = end + 1;
    if (segment.empty()) continue;
    // The path arrives percent-decoded, so "%2e%2e" is already "..": refuse it like "..".
    if (segment == "." || segment == ".." || segment.find('\\') != std::string_view::npos ||
        segment.find('\0') != std::string_view::npos) {
      return {FileUnderRoot::Outcome::Refused, {}};
    }
    relative /= fs::path(std::string(segment));
  }
  // "/" or "//" leaves nothing to look up.
  if (relative.empty()) return {FileUnderRoot::Outcome::Missing, {}};

  // canonical fails for a nonexistent file, which becomes Missing so that app routes fall back to
  // index.html.
  const fs::path real = fs::canonical(real_root / relative, ec);
  if (ec) return {FileUnderRoot::Outcome::Missing, {}};
  // A symbolic link inside the folder may point anywhere: judge where it lands.
  if (!inside(real_root, real)) return {FileUnderRoot::Outcome::Refused, {}};
  // A directory counts as Missing, so it is served index.html rather than a listing.
  if (!fs::is_regular_file(real, ec)) return {FileUnderRoot::Outcome::Missing, {}};
  return {FileUnderRoot::Outcome::Found, real};
}

// The extension is lowercased, so ".PNG" matches ".png", and an unknown or absent extension gets
// application/octet-stream. The array size must equal the entry count: spare slots would hold
// empty extensions and match files with no extension.
std::string content_type_for(const fs::path& file) {
  static const std::array<std::pair<std::string_view, std::string_view>, 18> kTypes{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".webmanifest", "application/manifest+json"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".svg", "image/svg+xml"},
      {".ttf", "font/ttf"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".txt", "text/plain; charset=utf-8"},
      {".wasm", "application/wasm"},
  }};
  std::string ext = file.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const auto& [e, type] : kTypes) {
    if (ext == e) return std::string(type);
  }
  return "application/octet-stream";
}

// Binary mode keeps bytes unchanged. A failure while reading, seen through bad(), answers nothing
// rather than a partial body.
std::optional<std::string> read_whole_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(out).str();
}

// index.html is looked up and read again on every request, so a rebuild shows without a restart.
void StaticUi::serve(const httplib::Request& req, httplib::Response& res) const {
  const FileUnderRoot index = find_file_under(dir_, "/index.html");
  const auto index_body = index.outcome == FileUnderRoot::Outcome::Found ? read_whole_file(index.path) : std::nullopt;
  if (!index_body) {
    res.status = 503;
    res.set_header("Cache-Control", "no-store");
    res.set_content(kNotBuilt, "text/plain; charset=utf-8");
    return;
  }

  const FileUnderRoot file = find_file_under(dir_, req.path);
  // A refused path gets a JSON 404 instead of the index page.
  if (file.outcome == FileUnderRoot::Outcome::Refused) {
    send_json(res, 404, json{{"detail", texts::kNotFound}});
    return;
  }
  if (file.outcome == FileUnderRoot::Outcome::Found) {
    if (auto body = read_whole_file(file.path)) {
      // Only the /assets/ prefix of the requested URL decides the long cache, not where the file
      // lands.
      const bool hashed_asset = req.path.rfind("/assets/", 0) == 0;
      send_file(res, file.path, std::move(*body), hashed_asset);
      return;
    }
  }
  // Any other path belongs to the app's own routes ("/vender", "/login", ...).
  send_file(res, index.path, std::move(*index_body), false);
}

}  // namespace quelmora::service
