/*
 * Test helpers around a real running service. TempDir creates and removes a unique folder.
 * RunningService puts the database and UI folder inside one, lets a test change settings and add
 * routes, then serves on loopback in the background. Requests go through fresh httplib clients,
 * and database checks go through new connections to the same file. A static initializer sets up
 * the crypto library once, when the program loads.
 */
#include "support/support.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "store/secrets.hpp"

namespace quelmora::service::testing {

namespace {
// libsodium must be ready before the first hash or token, in every test process.
const bool crypto_ready = (init_crypto(), true);
}  // namespace

TempDir::TempDir() {
  // mkdtemp replaces the trailing XXXXXX with a unique suffix and creates the folder.
  std::string pattern = (std::filesystem::temp_directory_path() / "quelmora-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing if removal fails.
  std::filesystem::remove_all(path_, ec);
}

// Settings are adjusted before the Service is built, and extra routes are added before it starts,
// so both are in place for the first request.
RunningService::RunningService(ServiceOptions options) {
  (void)crypto_ready;
  config_.host = "127.0.0.1";
  // Port 0 leaves the choice to the server; client() asks the service for the port actually bound.
  config_.port = 0;
  config_.db_path = (dir_.path() / "var" / "quelmora.db").string();
  config_.ui_dir = (dir_.path() / "ui" / "dist").string();
  config_.seed = options.seed;
  if (options.adjust) options.adjust(config_);
  service_ = std::make_unique<Service>(config_);
  if (options.extra_routes) options.extra_routes(service_->router());
  service_->start_in_background();
}

RunningService::~RunningService() { service_->stop(); }

httplib::Client RunningService::client() const {
  httplib::Client cli("127.0.0.1", service_->port());
  cli.set_connection_timeout(5);
  cli.set_read_timeout(10);
  // Paths are sent exactly as written, without percent-encoding.
  cli.set_url_encode(false);
  return cli;
}

std::unique_ptr<Db> RunningService::open_db() const { return Db::open(config_.db_path); }

// On any failure this records a failed expectation and returns an empty token instead of throwing,
// so the test carries on.
std::string RunningService::login(const std::string& email, const std::string& password) {
  auto res = client().Post("/api/auth/login", json{{"email", email}, {"password", password}}.dump(),
                           "application/json");
  EXPECT_TRUE(res);
  if (!res) return {};
  EXPECT_EQ(res->status, 200) << res->body;
  const json body = json::parse(res->body, nullptr, false);
  if (!body.is_object() || !body.contains("access_token")) return {};
  return body["access_token"].get<std::string>();
}

namespace {
RunningService::Answer answer_of(const httplib::Result& res) {
  EXPECT_TRUE(res) << "no answer";
  if (!res) return {};
  RunningService::Answer a;
  a.status = res->status;
  // An empty body becomes JSON null, and a body that is not JSON becomes a discarded value.
  a.body = res->body.empty() ? json(nullptr) : json::parse(res->body, nullptr, false);
  return a;
}

httplib::Headers headers_for(const std::string& token) {
  // An empty token sends no Authorization header, for anonymous requests.
  return token.empty() ? httplib::Headers{} : bearer(token);
}
}  // namespace

RunningService::Answer RunningService::get(const std::string& path, const std::string& token) {
  return answer_of(client().Get(path, headers_for(token)));
}

RunningService::Answer RunningService::post(const std::string& path, const json& body, const std::string& token) {
  return answer_of(client().Post(path, headers_for(token), body.dump(), "application/json"));
}

RunningService::Answer RunningService::patch(const std::string& path, const json& body, const std::string& token) {
  return answer_of(client().Patch(path, headers_for(token), body.dump(), "application/json"));
}

// Returns the newest outbox row for the recipient, matched without regard to case, or null when
// there is none; a NULL link becomes JSON null.
json RunningService::last_message(const std::string& recipient) const {
  auto db = open_db();
  Stmt s = db->prepare(
      "SELECT channel, subject, body, link FROM outbox WHERE recipient = ? COLLATE NOCASE ORDER BY id DESC LIMIT 1");
  s.bind_all(recipient);
  if (!s.step()) return nullptr;
  return json{{"channel", s.text_at(0)},
              {"subject", s.text_at(1)},
              {"body", s.text_at(2)},
              {"link", s.null_at(3) ? json(nullptr) : json(s.text_at(3))}};
}

int RunningService::message_count(const std::string& recipient) const {
  auto db = open_db();
  return static_cast<int>(
      db->scalar("SELECT COUNT(*) FROM outbox WHERE recipient = ? COLLATE NOCASE", recipient).value_or(0));
}

// Takes the parameter only when it follows '?' directly, up to the next '&'; otherwise takes the
// last path segment. For example "/r?token=ab&x=1" gives "ab" and "/invite/ab" gives "ab".
std::string token_in_link(const std::string& link, const std::string& name) {
  const std::string key = name + "=";
  if (const auto at = link.find("?" + key); at != std::string::npos) {
    const std::string rest = link.substr(at + 1 + key.size());
    return rest.substr(0, rest.find('&'));
  }
  return link.substr(link.rfind('/') + 1);
}

json json_of(const httplib::Result& result) {
  EXPECT_TRUE(result) << "no answer: " << httplib::to_string(result.error());
  if (!result) return nullptr;
  // The Content-Type must be exactly application/json, with no charset suffix.
  EXPECT_EQ(result->get_header_value("Content-Type"), "application/json") << result->body;
  const json body = json::parse(result->body, nullptr, false);
  EXPECT_FALSE(body.is_discarded()) << "not JSON: " << result->body;
  return body;
}

httplib::Headers bearer(const std::string& token) { return {{"Authorization", "Bearer " + token}}; }

}  // namespace quelmora::service::testing
