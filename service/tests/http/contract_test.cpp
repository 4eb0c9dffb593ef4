// The shape of every answer: JSON errors in their three forms, limits, and a service that
// survives whatever a request holds.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "store/db.hpp"
#include "support/support.hpp"

namespace quelmora::service::testing {
namespace {

// Sends raw bytes on a fresh connection and answers what comes back: one whole answer, or
// whatever arrived before the service closed the connection or a second passed.
std::string raw_exchange(int port, const std::string& bytes) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return {};
  }
  // The 1 s receive timeout makes recv fail, ending the loop, when the service neither finishes
  // its answer nor closes the connection.
  timeval timeout{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  // MSG_NOSIGNAL turns a write to a connection the service already closed into an error return
  // instead of a SIGPIPE that would end the test process.
  send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  std::string answer;
  char buf[4096];
  for (;;) {
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    answer.append(buf, static_cast<std::size_t>(n));
    // Stops once the headers and Content-Length bytes of body are in. 16 is the length of
    // "Content-Length: ", and stoul reads the digits up to "\r". For example, a header end at 100
    // with a length of 20 needs 124 bytes.
    const auto head_end = answer.find("\r\n\r\n");
    const auto length_at = answer.find("Content-Length: ");
    if (head_end != std::string::npos && length_at != std::string::npos && length_at < head_end &&
        answer.size() >= head_end + 4 + std::stoul(answer.substr(length_at + 16))) {
      break;
    }
  }
  close(fd);
  return answer;
}

// The ASSERT only leaves this helper, so the calling test goes on after reporting the failure.
void expect_alive(const RunningService& svc) {
  auto res = svc.client().Get("/api/health");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
}

class Contract : public ::testing::Test {
 protected:
  // Four handlers fail in different ways: a standard exception, a thrown int, a database error,
  // and a throw after an answer has already been filled in.
  static void add_test_routes(Router& router) {
    router.get("/api/test/throws", Access::Public,
               [](RequestContext&) -> void { throw std::runtime_error("handler failed on purpose"); });
    router.get("/api/test/throws-anything", Access::Public, [](RequestContext&) -> void { throw 42; });
    router.get("/api/test/bad-sql", Access::Public,
               [](RequestContext& ctx) { ctx.db().exec("SELECT * FROM no_such_table"); });
    router.get("/api/test/half-written", Access::Public, [](RequestContext& ctx) -> void {
      ctx.res.set_header("X-Partial", "yes");
      send_json(ctx.res, 200, json{{"partial", true}});
      throw std::runtime_error("failed after writing");
    });
  }

  // The fields are the seed mode, a hook that edits the Config (none here) and a hook that adds
  // routes. Each test gets its own unseeded service.
  RunningService svc_{ServiceOptions{SeedMode::None, nullptr, add_test_routes}};
};

TEST_F(Contract, HealthAnswersStatusAndVersion) {
  auto res = svc_.client().Get("/api/health");
  const json body = json_of(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(body["status"], "ok");
  EXPECT_EQ(body["version"], QUELMORA_VERSION);
  EXPECT_EQ(body["version"], "0.53.0");
  // Health answers must not be cached.
  EXPECT_EQ(res->get_header_value("Cache-Control"), "no-store");
}

TEST_F(Contract, UnknownApiPathAnswers404Json) {
  // A trailing slash or an extra segment does not match a known route; bare "/api" is unknown too.
  for (const char* path : {"/api/nothing-here", "/api", "/api/auth/me/extra", "/api/health/"}) {
    SCOPED_TRACE(path);
    auto res = svc_.client().Get(path);
    const json body = json_of(res);
    EXPECT_EQ(res->status, 404);
    EXPECT_EQ(body["detail"], "No encontrado.");
  }
  auto res = svc_.client().Post("/api/nothing-here", "{}", "application/json");
  EXPECT_EQ(res->status, 404);
  EXPECT_EQ(json_of(res)["detail"], "No encontrado.");
}

TEST_F(Contract, WrongMethodOnKnownPathAnswers405Json) {
  struct Case {
    const char* method;
    const char* path;
    const char* allow;
  };
  for (const Case& c : {Case{"DELETE", "/api/health", "GET"}, Case{"POST", "/api/auth/me", "GET"},
                        Case{"GET", "/api/auth/login", "POST"}, Case{"PUT", "/api/auth/logout", "POST"}}) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    // A hand-built Request lets methods such as DELETE and PUT be sent without a body.
    httplib::Request req;
    req.method = c.method;
    req.path = c.path;
    auto res = svc_.client().send(req);
    const json body = json_of(res);
    EXPECT_EQ(res->status, 405);
    EXPECT_TRUE(body["detail"].is_string());
    // The Allow header names the one method the path accepts.
    EXPECT_EQ(res->get_header_value("Allow"), c.allow);
  }
}

TEST_F(Contract, BadJsonBodiesAnswer400WithSpanishText) {
  struct Case {
    std::string body;
    std::string detail;
  };
  const std::string malformed = "El cuerpo de la solicitud no es un JSON válido.";
  const std::string not_object = "El cuerpo de la solicitud debe ser un objeto JSON.";
  // The bodies include one with raw non-ASCII bytes inside a string, and 100000 opening brackets.
  // The brackets must be refused for nesting depth, not crash the service.
  const std::vector<Case> cases{
      {"{", malformed},
      {"{\"email\": }", malformed},
      {"{\"email\": \"a@b.cl\", }", malformed},
      {"{\"email\": \"\xff\xfe\"}", malformed},
      {"[1, 2]", not_object},
      {"\"texto\"", not_object},
      {"null", not_object},
      {"42", not_object},
      {std::string(100000, '['), "El cuerpo de la solicitud tiene demasiados niveles anidados."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body.substr(0, 40));
    auto res = svc_.client().Post("/api/auth/login", c.body, "application/json");
    const json body = json_of(res);
    EXPECT_EQ(res->status, 400);
    EXPECT_EQ(body["detail"], c.detail);
  }
  expect_alive(svc_);
}

TEST_F(Contract, FieldErrorsAnswer422WithLocAndMsg) {
  // Both field errors come back together, in field order, each with a loc path starting at "body";
  // an email of only spaces counts as missing.
  auto res = svc_.client().Post("/api/auth/login", R"({"email": "   ", "password": 12})", "application/json");
  const json body = json_of(res);
  ASSERT_EQ(res->status, 422);
  ASSERT_TRUE(body["detail"].is_array());
  ASSERT_EQ(body["detail"].size(), 2u);
  EXPECT_EQ(body["detail"][0]["loc"], json::array({"body", "email"}));
  EXPECT_EQ(body["detail"][0]["msg"], "Ingresa tu correo.");
  EXPECT_EQ(body["detail"][1]["loc"], json::array({"body", "password"}));
  EXPECT_EQ(body["detail"][1]["msg"], "Debe ser un texto.");
}

TEST_F(Contract, HandlerThatThrowsAnswers500JsonAndServiceStaysUp) {
  for (const char* path : {"/api/test/throws", "/api/test/throws-anything", "/api/test/bad-sql",
                           "/api/test/half-written"}) {
    SCOPED_TRACE(path);
    auto res = svc_.client().Get(path);
    const json body = json_of(res);
    EXPECT_EQ(res->status, 500);
    // The body is exactly one Spanish detail, so no exception text or partial answer reaches the
    // client.
    EXPECT_EQ(body, json({{"detail", "Error interno del servicio."}}));
    // Nothing of a half-written answer leaks out with the error.
    EXPECT_FALSE(res->has_header("X-Partial"));
    expect_alive(svc_);
  }
}

TEST(ContractLimits, BodyOverTheLimitAnswers413Json) {
  // 2 MiB is 2097152 bytes, and a body one byte larger is refused with 413.
  RunningService svc(ServiceOptions{SeedMode::None, nullptr, nullptr});  // default limit: 2 MiB
  ASSERT_EQ(svc.config().max_body_bytes, 2u * 1024 * 1024);
  const std::string too_big(2 * 1024 * 1024 + 1, 'x');
  auto res = svc.client().Post("/api/auth/login", too_big, "application/json");
  const json body = json_of(res);
  EXPECT_EQ(res->status, 413);
  EXPECT_EQ(body["detail"], "La solicitud es demasiado grande.");

  // Just under the limit the body is read and judged on its content.
  const std::string under(2 * 1024 * 1024 - 10, 'x');
  // x characters are not JSON, so an answer of 400 shows the body was read and parsed.
  res = svc.client().Post("/api/auth/login", under, "application/json");
  EXPECT_EQ(res->status, 400);
  expect_alive(svc);
}

TEST(ContractLimits, LimitIsConfigurable) {
  // The hook lowers the limit to 1024 bytes, which 2000 spaces exceed.
  RunningService svc(ServiceOptions{SeedMode::None, [](Config& c) { c.max_body_bytes = 1024; }, nullptr});
  auto res = svc.client().Post("/api/auth/login", std::string(2000, ' '), "application/json");
  EXPECT_EQ(res->status, 413);
  EXPECT_EQ(json_of(res)["detail"], "La solicitud es demasiado grande.");
}

TEST_F(Contract, BodiesWithoutLengthOrCompressedAreRefusedAsJson) {
  struct Case {
    const char* name;
    std::string request;
    const char* status_line;
  };
  // A chunked body carries no length and gets 411; a gzip-encoded body gets 415. rfind with
  // position 0 checks the status line is a prefix.
  const std::vector<Case> cases{
      {"chunked", "POST /api/auth/login HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                  "Transfer-Encoding: chunked\r\n\r\n5\r\n{\"a\":\r\n0\r\n\r\n",
       "HTTP/1.1 411"},
      {"gzip", "POST /api/auth/login HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
               "Content-Encoding: gzip\r\nContent-Length: 4\r\n\r\nabcd",
       "HTTP/1.1 415"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string answer = raw_exchange(svc_.service().port(), c.request);
    EXPECT_EQ(answer.rfind(c.status_line, 0), 0u) << answer;
    EXPECT_NE(answer.find("Content-Type: application/json"), std::string::npos) << answer;
    EXPECT_NE(answer.find("\"detail\""), std::string::npos) << answer;
  }
  expect_alive(svc_);
}

TEST_F(Contract, GarbageAndHugeRequestsDoNotStopTheService) {
  // The explicit length 17 keeps the embedded NUL byte in the first string. The exchanges' answers
  // are ignored; only the service still answering health matters.
  const std::vector<std::string> garbage{
      std::string("\x00\x01\x02\x03 nonsense\r\n\r\n", 17),
      "GET\r\n\r\n",
      "GET /api/health HTTP/9.9\r\n\r\n",
      "POST /api/auth/login HTTP/1.1\r\nContent-Length: -5\r\n\r\n",
      "POST /api/auth/login HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n",
      "GET /api/" + std::string(20000, 'a') + " HTTP/1.1\r\n\r\n",
      "GET /" + std::string(7000, '(') + " HTTP/1.1\r\nHost: x\r\n\r\n",
  };
  for (const auto& bytes : garbage) {
    raw_exchange(svc_.service().port(), bytes);
    expect_alive(svc_);
  }
  // A 7000-character API path sent through the normal client must still reach the router and get
  // the JSON 404.
  auto res = svc_.client().Get(("/api/" + std::string(7000, 'a')).c_str());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 404);
  EXPECT_EQ(json_of(res)["detail"], "No encontrado.");
}

}  // namespace
}  // namespace quelmora::service::testing
