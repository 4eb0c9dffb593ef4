// How the server treats connections and other origins: many browsers' keep-alive connections at
// once, and the desktop host's embedded interface calling from its own origin.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "support/support.hpp"

namespace quelmora::service::testing {
namespace {

TEST(Connections, IdleKeepAliveConnectionsDoNotStarveANewOne) {
  // A keep-alive timeout far longer than the client waits: a request that had to wait for an
  // idle connection to time out fails here instead of just being slow.
  RunningService running({.adjust = [](Config& c) {
    c.worker_threads = 48;
    c.keep_alive_timeout = std::chrono::seconds(60);
  }});
  std::vector<std::unique_ptr<httplib::Client>> idle;
  for (int i = 0; i < 40; ++i) {
    auto cli = std::make_unique<httplib::Client>("127.0.0.1", running.service().port());
    cli->set_keep_alive(true);
    cli->set_read_timeout(5);
    auto res = cli->Get("/api/health");
    ASSERT_TRUE(res) << "connection " << i;
    ASSERT_EQ(res->status, 200);
    idle.push_back(std::move(cli));  // stays open, holding its worker
  }
  auto late = running.client();
  late.set_read_timeout(5);
  auto res = late.Get("/api/health");
  ASSERT_TRUE(res) << httplib::to_string(res.error());
  EXPECT_EQ(res->status, 200);
  // The held connections still work too.
  auto again = idle.front()->Get("/api/health");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 200);
}

class Cors : public ::testing::Test {
 protected:
  RunningService running_;
  std::string token_ = running_.login("caja@tienda-demo.cl");

  httplib::Result get_from(const std::string& origin, const std::string& path) {
    httplib::Headers headers = bearer(token_);
    if (!origin.empty()) headers.emplace("Origin", origin);
    return running_.client().Get(path, headers);
  }

  httplib::Result preflight(const std::string& origin, const std::string& path) {
    httplib::Request req;
    req.method = "OPTIONS";
    req.path = path;
    req.headers = {{"Origin", origin},
                   {"Access-Control-Request-Method", "PATCH"},
                   {"Access-Control-Request-Headers", "authorization,content-type"}};
    return running_.client().send(req);
  }
};

TEST_F(Cors, PreflightFromTheDesktopOriginIsAnswered) {
  auto res = preflight("quelmora://app", "/api/users/me");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 204);
  EXPECT_EQ(res->get_header_value("Access-Control-Allow-Origin"), "quelmora://app");
  const std::string methods = res->get_header_value("Access-Control-Allow-Methods");
  for (const char* m : {"GET", "POST", "PUT", "PATCH", "DELETE"}) EXPECT_NE(methods.find(m), std::string::npos) << m;
  EXPECT_EQ(res->get_header_value("Access-Control-Allow-Headers"), "Authorization, Content-Type");
  EXPECT_FALSE(res->get_header_value("Access-Control-Max-Age").empty());
  EXPECT_EQ(res->get_header_value("Vary"), "Origin");
  EXPECT_TRUE(res->body.empty());
}

TEST_F(Cors, AnswersToTheDesktopOriginCarryTheHeaders) {
  for (const char* path : {"/api/auth/me", "/api/no-such-operation"}) {
    auto res = get_from("quelmora://app", path);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->get_header_value("Access-Control-Allow-Origin"), "quelmora://app") << path;
    EXPECT_EQ(res->get_header_value("Access-Control-Expose-Headers"), "Content-Disposition") << path;
    EXPECT_EQ(res->get_header_value("Vary"), "Origin") << path;
  }
  // A refused request too, so the page can read why.
  httplib::Headers headers{{"Origin", "quelmora://app"}};
  auto res = running_.client().Get("/api/auth/me", headers);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 401);
  EXPECT_EQ(res->get_header_value("Access-Control-Allow-Origin"), "quelmora://app");
}

TEST_F(Cors, OtherOriginsGetNoCorsHeaders) {
  for (const char* origin : {"https://evil.example", "null", "quelmora://app.evil", "QUELMORA://APP", ""}) {
    auto res = get_from(origin, "/api/auth/me");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << origin;  // the request itself is the browser's business to block
    EXPECT_FALSE(res->has_header("Access-Control-Allow-Origin")) << origin;
    EXPECT_FALSE(res->has_header("Access-Control-Expose-Headers")) << origin;

    if (std::string(origin).empty()) continue;
    auto pre = preflight(origin, "/api/users/me");
    ASSERT_TRUE(pre);
    EXPECT_NE(pre->status, 204) << origin;
    EXPECT_FALSE(pre->has_header("Access-Control-Allow-Origin")) << origin;
    EXPECT_FALSE(pre->has_header("Access-Control-Allow-Methods")) << origin;
  }
}

TEST(CorsSetting, TheOriginIsASetting) {
  RunningService running({.adjust = [](Config& c) { c.app_origin = "quelmora://otra"; }});
  httplib::Headers old_origin{{"Origin", "quelmora://app"}};
  auto res = running.client().Get("/api/health", old_origin);
  ASSERT_TRUE(res);
  EXPECT_FALSE(res->has_header("Access-Control-Allow-Origin"));
  httplib::Headers new_origin{{"Origin", "quelmora://otra"}};
  res = running.client().Get("/api/health", new_origin);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->get_header_value("Access-Control-Allow-Origin"), "quelmora://otra");
  // The interface's own pages are not /api: no CORS there.
  res = running.client().Get("/updates/latest.json", new_origin);
  ASSERT_TRUE(res);
  EXPECT_FALSE(res->has_header("Access-Control-Allow-Origin"));
}

}  // namespace
}  // namespace quelmora::service::testing
