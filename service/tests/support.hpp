#pragma once

#include <httplib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "core/config.hpp"
#include "core/service.hpp"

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
  const Config& config() const { return config_; }
  const std::filesystem::path& dir() const { return dir_.path(); }
  // A new connection to the same database file.
  std::unique_ptr<Db> open_db() const;

  // Signs in and answers the access token; fails the test otherwise.
  std::string login(const std::string& email, const std::string& password = "Demo2026!");

 private:
  TempDir dir_;
  Config config_;
  std::unique_ptr<Service> service_;
};

// The JSON body of an answer (fails the test on a missing answer or a body that is not JSON).
json json_of(const httplib::Result& result);

httplib::Headers bearer(const std::string& token);

}  // namespace quelmora::service::testing
