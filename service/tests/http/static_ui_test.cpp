// Serving the built interface: files with their types and cache rules, the app's own routes
// answered by index.html, nothing outside the folder, and the update feed beside it.

#include <gtest/gtest.h>

#include <fstream>

#include "support/support.hpp"

namespace quelmora::service::testing {
namespace {

namespace fs = std::filesystem;

// Same helper as the framing test: creates the parent folders, then writes the bytes in binary
// mode.
void write(const fs::path& file, const std::string& content) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
}

// The fallback tests compare bodies against this string byte for byte.
const std::string kIndex = "<!doctype html><html lang=\"es-CL\"><div id=\"root\"></div></html>";
// The traversal test searches every body for "secreto" to detect a leak.
const std::string kSecret = "secreto: no debe salir";

class StaticUi : public ::testing::Test {
 protected:
  // Writes one file of each type checked below into the interface folder, plus a secret file and
  // two symbolic links that lead outside the folder.
  static void build_ui(Config& config) {
    const fs::path dist(config.ui_dir);
    write(dist / "index.html", kIndex);
    write(dist / "assets" / "index-3f9a.js", "console.log('app')");
    write(dist / "assets" / "index-3f9a.css", "body{color:#0F766E}");
    write(dist / "fonts" / "Manrope-Regular.ttf", std::string("\x00\x01\x00\x00", 4) + "font");
    write(dist / "manifest.webmanifest", "{\"name\":\"Quelmora\"}");
    write(dist / "favicon.ico", std::string("\x00\x00\x01\x00", 4));
    write(dist / "icon-192.png", "\x89PNG\r\n");
    write(dist / "icon.svg", "<svg/>");
    write(dist / "robots.txt", "User-agent: *");
    write(dist / "assets" / "Manrope.woff2", "wOF2");
    // Beside the folder, never to be served.
    write(dist.parent_path() / "secret.txt", kSecret);
    // A file link inside the folder that points at the secret beside it.
    fs::create_symlink(dist.parent_path() / "secret.txt", dist / "link-out.txt");
    // A directory link under assets that points at the folder's parent, so "/assets/up/secret.txt"
    // would reach the secret if links were followed.
    fs::create_directory_symlink(dist.parent_path(), dist / "assets" / "up");
  }

  // No seed data and no extra routes; only the interface folder is set up.
  RunningService svc_{ServiceOptions{SeedMode::None, build_ui, nullptr}};
};

TEST_F(StaticUi, FilesAnswerWithTheirContentTypeAndCacheRule) {
  struct Case {
    const char* path;
    const char* type;
    const char* cache;
  };
  // 31536000 seconds is 365 days. Only files under /assets get it; fonts/ and files at the root
  // answer no-cache.
  const char* kImmutable = "public, max-age=31536000, immutable";
  const std::vector<Case> cases{
      {"/assets/index-3f9a.js", "text/javascript; charset=utf-8", kImmutable},
      {"/assets/index-3f9a.css", "text/css; charset=utf-8", kImmutable},
      {"/assets/Manrope.woff2", "font/woff2", kImmutable},
      {"/fonts/Manrope-Regular.ttf", "font/ttf", "no-cache"},
      {"/manifest.webmanifest", "application/manifest+json", "no-cache"},
      {"/favicon.ico", "image/x-icon", "no-cache"},
      {"/icon-192.png", "image/png", "no-cache"},
      {"/icon.svg", "image/svg+xml", "no-cache"},
      {"/robots.txt", "text/plain; charset=utf-8", "no-cache"},
      {"/index.html", "text/html; charset=utf-8", "no-cache"},
  };
  const fs::path dist(svc_.config().ui_dir);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto res = svc_.client().Get(c.path);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), c.type);
    EXPECT_EQ(res->get_header_value("Cache-Control"), c.cache);
    // Drops the leading slash and reads the same file from disk, so the served body must equal the
    // file exactly, including the binary font and icon bytes.
    std::ifstream in(dist / std::string(c.path).substr(1), std::ios::binary);
    const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(res->body, expected);
  }
}

TEST_F(StaticUi, AppRoutesAnswerIndexHtmlNeverCached) {
  // Besides app routes, the bare "/assets" folder, "/fonts/" and a missing asset file also fall
  // back to index.html rather than answering 404.
  for (const char* path : {"/", "/vender", "/login", "/catalogo/productos/12", "/assets", "/fonts/",
                           "/assets/missing-file.js"}) {
    SCOPED_TRACE(path);
    auto res = svc_.client().Get(path);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, kIndex);
    EXPECT_EQ(res->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(res->get_header_value("Cache-Control"), "no-cache");
  }
}

TEST_F(StaticUi, NothingOutsideTheFolderIsServed) {
  // Plain, percent-encoded in both cases, backslash-encoded, linked and null-byte paths. Each must
  // either be refused or fall back to the index, and must never leak the secret.
  for (const char* path : {"/../secret.txt", "/%2e%2e/secret.txt", "/%2E%2E/secret.txt", "/assets/%2e%2e/%2e%2e/secret.txt",
                           "/..%2fsecret.txt", "/%2e%2e%2fsecret.txt", "/assets/..%5c..%5csecret.txt",
                           "/link-out.txt", "/assets/up/secret.txt", "/./../secret.txt", "/index.html%00.png"}) {
    SCOPED_TRACE(path);
    auto res = svc_.client().Get(path);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body.find("secreto"), std::string::npos);
    // Either outcome is allowed, since a path that resolves inside the folder but names no file
    // falls back to the app.
    EXPECT_TRUE(res->status == 404 || res->body == kIndex) << res->status;
    if (res->status == 404) {
      // A refusal answers with the JSON error body used for unknown API paths.
      EXPECT_EQ(json_of(res)["detail"], "No encontrado.");
    }
  }
}

TEST_F(StaticUi, ApiPathsNeverFallBackToTheApp) {
  // Even "/api/assets/…", which names a real asset after the prefix, gets the JSON 404 instead of
  // a file or the index.
  for (const char* path : {"/api/vender", "/api/", "/api/assets/index-3f9a.js"}) {
    SCOPED_TRACE(path);
    auto res = svc_.client().Get(path);
    EXPECT_EQ(res->status, 404);
    EXPECT_EQ(json_of(res)["detail"], "No encontrado.");
  }
}

TEST_F(StaticUi, UpdateFeedIsServedFromBesideTheFolderWhenPublished) {
  auto res = svc_.client().Get("/updates/latest.json");
  EXPECT_EQ(res->status, 404);
  // Before the feed exists, the 404 still has a JSON body with a string detail.
  EXPECT_TRUE(json_of(res)["detail"].is_string());

  const std::string feed = R"({"version":"0.54.0","url":"https://example.invalid/q.exe"})";
  // The feed is written after the service has started and is found on the next request, in
  // updates/ beside the interface folder rather than inside it.
  write(fs::path(svc_.config().ui_dir).parent_path() / "updates" / "latest.json", feed);
  res = svc_.client().Get("/updates/latest.json");
  ASSERT_EQ(res->status, 200);
  EXPECT_EQ(res->body, feed);
  // Exactly "application/json", with no charset, unlike the interface's text files.
  EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
}

TEST(StaticUiNotBuilt, NonApiPathsAnswer503SpanishPageAndApiStillWorks) {
  // No build_ui hook, so the interface folder is never written.
  RunningService svc(ServiceOptions{SeedMode::None, nullptr, nullptr});
  for (const char* path : {"/", "/vender", "/assets/index.js"}) {
    SCOPED_TRACE(path);
    auto res = svc.client().Get(path);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 503);
    EXPECT_NE(res->body.find("La interfaz no está compilada: ejecuta make run."), std::string::npos);
    // rfind at position 0 is a prefix test: the type must start with "text/".
    EXPECT_EQ(res->get_header_value("Content-Type").rfind("text/", 0), 0u);
  }
  // The API keeps answering while the interface is missing.
  auto health = svc.client().Get("/api/health");
  EXPECT_EQ(health->status, 200);
  EXPECT_EQ(json_of(health)["status"], "ok");
}

}  // namespace
}  // namespace quelmora::service::testing
