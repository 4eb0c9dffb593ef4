/*
 * Tests LocalScheme over the fixture assets: how a request path resolves to a file, the fallback
 * to /index.html with status 200, content types by extension, and the policy header on HTML only.
 * Also checks the exact text content_security_policy builds and how the bridge scripts are hashed
 * and filled with the service origin.
 */
#include "lib/local_scheme.hpp"

#include <gtest/gtest.h>

#include "lib/bridge_scripts.hpp"
#include "lib/csp.hpp"
#include "test_paths.hpp"

namespace quelmora {
namespace {

// Every request answers 200, including those that fall back to the start page. The body must match
// the served file on disk byte for byte.
TEST(LocalScheme, ServesInLookupOrderAndFallsBackToTheStartPage) {
  const LocalScheme scheme(testing::fixture_assets(), "the-policy");
  const struct {
    const char* request;
    const char* served;
  } cases[] = {
      {"", "/index.html"},
      {"/index.html", "/index.html"},
      {"/Cierre", "/Cierre.html"},           // the path followed by ".html"
      {"/Cierre.html", "/Cierre.html"},      // the path itself
      {"/ayuda", "/ayuda/index.html"},       // the path followed by "/index.html"
      {"/ayuda/", "/index.html"},            // "/ayuda//index.html" is not a file
      {"/vender", "/index.html"},            // no such file: the start page
      {"/cierre", "/index.html"},            // lookups keep letter case
      {"/fonts/Tiny.ttf", "/fonts/Tiny.ttf"},
      {"/fonts/Missing.ttf", "/index.html"},
  };
  for (const auto& c : cases) {
    const auto response = scheme.serve(c.request);
    EXPECT_EQ(response.status, 200) << c.request;
    EXPECT_EQ(response.path, c.served) << c.request;
    // substr(1) drops the leading "/". fs::path's operator/ with an absolute right side would
    // replace the fixture folder instead of joining under it.
    EXPECT_TRUE(response.body == testing::read_bytes(testing::fixture_folder() / std::string(c.served).substr(1)))
        << c.request;
  }
}

// The type follows the served file, not the request: "/Cierre" is served as Cierre.html and gets
// the HTML type. Extensions match in any letter case ("/LOGO.PNG"). A name without an extension
// gets application/octet-stream, and non-HTML responses carry an empty policy.
TEST(LocalScheme, ContentTypesFollowTheExtensionAndOnlyHtmlCarriesThePolicy) {
  const LocalScheme scheme(testing::fixture_assets(), "default-src 'self'");
  const struct {
    const char* request;
    const char* type;
    bool policy;
  } cases[] = {
      {"/", "text/html; charset=utf-8", true},
      {"/Cierre", "text/html; charset=utf-8", true},
      {"/assets/probe.js", "text/javascript; charset=utf-8", false},
      {"/fonts/Tiny.ttf", "font/ttf", false},
      {"/manifest.webmanifest", "application/manifest+json", false},
      {"/empty.txt", "text/plain; charset=utf-8", false},
  };
  for (const auto& c : cases) {
    const auto response = scheme.serve(c.request);
    EXPECT_EQ(response.content_type, c.type) << c.request;
    EXPECT_EQ(response.content_security_policy, c.policy ? "default-src 'self'" : "") << c.request;
  }
  EXPECT_EQ(content_type_for("/assets/index-abc.css"), "text/css; charset=utf-8");
  EXPECT_EQ(content_type_for("/icon-192.png"), "image/png");
  EXPECT_EQ(content_type_for("/favicon.ico"), "image/x-icon");
  EXPECT_EQ(content_type_for("/LOGO.PNG"), "image/png");
  EXPECT_EQ(content_type_for("/sin-extension"), "application/octet-stream");
}

// Directives are joined by "; " with no trailing semicolon. The ingest host string is copied into
// connect-src as given, and the script hashes are appended to script-src in the order passed.
TEST(ContentSecurityPolicy, ListsEachDirectiveExactly) {
  const auto policy = content_security_policy("http://127.0.0.1:8787",
                                              "https://*.ingest.sentry.io https://*.ingest.us.sentry.io",
                                              {"'sha256-AAA='", "'sha256-BBB='"});
  EXPECT_EQ(policy,
            "default-src 'self'; "
            "script-src 'self' 'sha256-AAA=' 'sha256-BBB='; "
            "style-src 'self' 'unsafe-inline'; "
            "img-src 'self' data: blob: https:; "
            "font-src 'self'; "
            "connect-src 'self' http://127.0.0.1:8787 https://*.ingest.sentry.io https://*.ingest.us.sentry.io; "
            "worker-src 'self' blob:; "
            "manifest-src 'self'; "
            "frame-src 'self' blob:; "
            "object-src 'none'; "
            "base-uri 'self'; "
            "frame-ancestors 'none'");
}

// csp_hash yields the quoted 'sha256-…' form that policy text needs.
TEST(ContentSecurityPolicy, HashesTheInjectedScripts) {
  // The digest of "alert(1)" as every browser computes it.
  EXPECT_EQ(csp_hash("alert(1)"), "'sha256-bhHHL3z2vDgxUt0W3dWQOrprscmda2Y5pLsLg4GF+pI='");
  // The origin is put into the page script in quotes and without its trailing slash, and no
  // placeholder is left behind. hashes() gives the page script first, then the relay script.
  const auto scripts = make_bridge_scripts("http://127.0.0.1:8787/");
  const auto hashes = scripts.hashes();
  ASSERT_EQ(hashes.size(), 2u);
  EXPECT_EQ(hashes[0], csp_hash(scripts.page));
  EXPECT_EQ(hashes[1], csp_hash(scripts.relay));
  EXPECT_NE(scripts.page.find("\"http://127.0.0.1:8787\""), std::string::npos);
  EXPECT_EQ(scripts.page.find("__QUELMORA_SERVICE_ORIGIN__"), std::string::npos);
  EXPECT_EQ(scripts.relay_allow_list, (std::vector<std::string>{"quelmora://*/*", "http://127.0.0.1/*"}));
}

}  // namespace
}  // namespace quelmora
