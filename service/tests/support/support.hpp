#pragma once

#include <httplib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "http/config.hpp"
#include "http/service.hpp"

namespace quelmora::service::testing {

using json = nlohmann::json;

// A fresh folder under the system's temporary folder, removed afterwards.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct ServiceOptions {
  SeedMode seed = SeedMode::Demo;
  std::function<void(Config&)> adjust;           // change settings before start
  std::function<void(Router&)> extra_routes;     // routes only a test needs
};

// The real service, with its own SQLite file, serving on a free loopback port.
class RunningService {
 public:
  explicit RunningService(ServiceOptions options = {});
  ~RunningService();

  httplib::Client client() const;
  Service& service() { return *service_; }
  // The settings as the running service uses them (origins filled in once it listens).
  const Config& config() const { return service_->state().config; }
  const std::filesystem::path& dir() const { return dir_.path(); }
  // A new connection to the same database file.
  std::unique_ptr<Db> open_db() const;

  // Signs in and answers the access token; fails the test otherwise.
  std::string login(const std::string& email, const std::string& password = "Demo2026!");

  // One JSON request; `token` adds the bearer header. A missing answer fails the test.
  struct Answer {
    int status = 0;
    json body;
  };
  Answer get(const std::string& path, const std::string& token = "");
  Answer post(const std::string& path, const json& body = json::object(), const std::string& token = "");
  Answer patch(const std::string& path, const json& body, const std::string& token = "");

  // The newest message of the outbox sent to `recipient` (null when none).
  json last_message(const std::string& recipient) const;
  int message_count(const std::string& recipient) const;

 private:
  TempDir dir_;
  Config config_;
  std::unique_ptr<Service> service_;
};

// The JSON body of an answer (fails the test on a missing answer or a body that is not JSON).
json json_of(const httplib::Result& result);

httplib::Headers bearer(const std::string& token);

// The value of `name` in a link's query ("…?token=abc" → "abc"), or its last path segment.
std::string token_in_link(const std::string& link, const std::string& name = "token");

}  // namespace quelmora::service::testing
