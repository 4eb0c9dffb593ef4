// No answer of the service can be shown inside another site's frame: pages, files, pictures,
// API answers and every kind of error carry the frame refusal, once.

#include <gtest/gtest.h>

#include <fstream>

#include "support/support.hpp"

namespace quelmora::service::testing {
namespace {

namespace fs = std::filesystem;

// Creates any missing parent folders first, then writes the bytes unchanged in binary mode, so the
// fixture files hold exactly the given content.
void write(const fs::path& file, const std::string& content) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
}

// The first sixteen bytes are built with an explicit length because they contain zero bytes, which
// would otherwise end the string literal; forty filler bytes follow, for 56 bytes in all.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + std::string(40, '\x01');

// Headers live in a multimap, so equal_range returns every header with that name; a header sent
// twice shows up as two values and fails the single-value checks.
std::vector<std::string> values_of(const httplib::Response& res, const std::string& name) {
  std::vector<std::string> values;
  const auto [first, last] = res.headers.equal_range(name);
  for (auto it = first; it != last; ++it) values.push_back(it->second);
  return values;
}

// Exactly one policy, ending with the refusal and naming frame-ancestors nowhere else; and the
// older header for browsers that do not read the policy.
void expect_not_frameable(const httplib::Result& res) {
  // The response must exist before it is dereferenced; ASSERT stops this helper at the first
  // failure.
  ASSERT_TRUE(res);
  const auto policies = values_of(*res, "Content-Security-Policy");
  // Exactly one policy header is required, so a second one added further along the chain fails
  // here.
  ASSERT_EQ(policies.size(), 1u) << res->status;
  const std::string& policy = policies.front();
  const std::string directive = "frame-ancestors 'none'";
  ASSERT_GE(policy.size(), directive.size()) << policy;
  // Checks that the policy ends with the directive.
  EXPECT_EQ(policy.substr(policy.size() - directive.size()), directive) << policy;
  // find returns the first "frame-ancestors", so it can equal the suffix position only if the name
  // appears nowhere earlier in the policy.
  EXPECT_EQ(policy.find("frame-ancestors"), policy.size() - directive.size()) << policy;
  // Compares the whole list, so a missing header, a second header or any value other than DENY
  // fails.
  EXPECT_EQ(values_of(*res, "X-Frame-Options"), std::vector<std::string>{"DENY"}) << res->status;
}

class Framing : public ::testing::Test {
 protected:
  // Runs on the config before the service starts and writes a small built interface into its
  // ui_dir. The 4096-byte body limit makes the 8000-byte login body below answer 413.
  static void build_ui(Config& config) {
    const fs::path dist(config.ui_dir);
    write(dist / "index.html", "<!doctype html><html lang=\"es-CL\"><div id=\"root\"></div></html>");
    write(dist / "assets" / "index-3f9a.js", "console.log('app')");
    write(dist / "robots.txt", "User-agent: *");
    config.max_body_bytes = 4096;
  }
  // Registers a public route whose handler always throws, so the "internal error" case gets a 500.
  static void add_failing_route(Router& router) {
    router.get("/api/test/throws", Access::Public,
               [](RequestContext&) -> void { throw std::runtime_error("handler failed on purpose"); });
  }

  // A service with demo data, the built interface and the throwing route, started for each test.
  RunningService svc_{ServiceOptions{SeedMode::Demo, build_ui, add_failing_route}};
};

// Answers are compressed with gzip when the client takes it, never with the slow brotli.
TEST_F(Framing, AnswersAreCompressedWithGzipOnly) {
  const std::string token = svc_.login("duena@tienda-demo.cl");
  auto cli = svc_.client();
  // Pairs of Accept-Encoding and the expected Content-Encoding. An empty expected value means no
  // such header, since get_header_value gives an empty string when the header is absent. "BR,
  // GZIP" shows that the tokens are matched without regard to case or order.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"gzip, deflate, br", "gzip"}, {"br", ""}, {"BR, GZIP", "gzip"}, {"identity", ""}};
  for (const auto& [accepted, sent] : cases) {
    SCOPED_TRACE(accepted);
    httplib::Headers headers = bearer(token);
    headers.emplace("Accept-Encoding", accepted);
    const auto res = cli.Get("/api/auth/me", headers);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Encoding"), sent);
    // The body must still parse as JSON after any compression.
    EXPECT_TRUE(json::accept(res->body)) << "the client reads the answer it was sent";
  }
}

TEST_F(Framing, EveryKindOfAnswerRefusesFrames) {
  const std::string token = svc_.login("duena@tienda-demo.cl");
  auto cli = svc_.client();

  struct Case {
    const char* name;
    // Each request is deferred in a lambda, so it is sent only inside the loop, under its trace
    // name.
    std::function<httplib::Result()> request;
    int status;
  };
  const std::vector<Case> cases{
      {"API JSON", [&] { return cli.Get("/api/auth/me", bearer(token)); }, 200},
      {"public API JSON", [&] { return cli.Get("/api/health"); }, 200},
      {"hashed asset", [&] { return cli.Get("/assets/index-3f9a.js"); }, 200},
      {"other static file", [&] { return cli.Get("/robots.txt"); }, 200},
      {"index.html", [&] { return cli.Get("/"); }, 200},
      {"app route answered by index.html", [&] { return cli.Get("/vender"); }, 200},
      {"phone approval page", [&] { return cli.Get("/desbloquear/abc123"); }, 200},
      {"not found", [&] { return cli.Get("/api/nada"); }, 404},
      {"method not allowed", [&] { return cli.Delete("/api/health"); }, 405},
      {"signed out", [&] { return cli.Get("/api/auth/me"); }, 401},
      {"body too large", [&] { return cli.Post("/api/auth/login", std::string(8000, 'x'), "application/json"); },
       413},
      {"compressed body",
       [&] {
         // A request body declared as gzip is refused with 415 rather than decoded.
         return cli.Post("/api/auth/login", httplib::Headers{{"Content-Encoding", "gzip"}}, "abcd",
                         "application/json");
       },
       415},
      {"internal error", [&] { return cli.Get("/api/test/throws"); }, 500},
      {"preflight",
       [&] {
         // The desktop origin's preflight, answered 204, must also carry the refusal.
         return cli.Options("/api/auth/me", httplib::Headers{{"Origin", "quelmora://app"},
                                                             {"Access-Control-Request-Method", "GET"}});
       },
       204},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto res = c.request();
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status);
    expect_not_frameable(res);
  }
}

TEST_F(Framing, APictureKeepsItsOwnPolicyWithTheRefusalAdded) {
  const std::string token = svc_.login("duena@tienda-demo.cl");
  // A multipart item with field name, content, file name and content type, using the PNG-shaped
  // bytes above.
  httplib::MultipartFormDataItems items{{"file", kPng, "foto.png", "image/png"}};
  const auto uploaded = svc_.client().Post("/api/uploads/user-avatar", bearer(token), items);
  ASSERT_TRUE(uploaded);
  ASSERT_EQ(uploaded->status, 201) << uploaded->body;
  // The upload answer gives the URL where the stored picture is served.
  const std::string url = json_of(uploaded)["avatar_url"];

  const auto picture = svc_.client().Get(url.c_str());
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->status, 200);
  expect_not_frameable(picture);
  // Still a sandboxed picture that loads nothing.
  EXPECT_EQ(picture->get_header_value("Content-Security-Policy"), "default-src 'none'; sandbox; frame-ancestors 'none'");
  // A picture path that was never uploaded must carry the refusal as well; its status is not
  // checked.
  expect_not_frameable(svc_.client().Get("/media/avatars/AAAAAAAAAAAAAAAAAAAAAAAA.png"));
}

TEST(FramingWithoutInterface, TheNotBuiltPageRefusesFrames) {
  // Without the build_ui hook no interface is written, so non-API paths answer 503.
  RunningService svc(ServiceOptions{SeedMode::None, nullptr, nullptr});
  const auto res = svc.client().Get("/login");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 503);
  expect_not_frameable(res);
}

}  // namespace
}  // namespace quelmora::service::testing
