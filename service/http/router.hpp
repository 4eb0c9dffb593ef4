#pragma once

#include <httplib.h>

#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "auth/auth.hpp"
#include "auth/sign_in_guard.hpp"
#include "common/clock.hpp"
#include "common/company_scope.hpp"
#include "http/config.hpp"
#include "http/contract.hpp"
#include "store/db.hpp"
#include "store/secrets.hpp"

namespace quelmora::service {

// What every request shares: the settings, the database connections, the guards of password
// attempts, the box that seals stored secrets and the clock of the simulated outside services.
struct ServiceState {
  explicit ServiceState(Config c)
      : config(std::move(c)),
        pool(config.db_path),
        passwords(config),
        secrets(open_service_secret_box(config.secret_key, config.db_path)) {}
  Config config;
  DbPool pool;
  PasswordGuards passwords;
  std::unique_ptr<SecretBox> secrets;
  ServiceClock clock;
};

// Every route states who may call it; there is no default, so none is public by accident.
enum class Access { Public, SignedIn };

class RequestContext {
 public:
  RequestContext(const httplib::Request& request, httplib::Response& response, ServiceState& service_state,
                 std::vector<std::string> path_params)
      : req(request), res(response), state(service_state), params_(std::move(path_params)) {}

  const httplib::Request& req;
  httplib::Response& res;
  ServiceState& state;

  // Captures of the route's pattern, in order.
  const std::vector<std::string>& params() const { return params_; }
  // A connection leased for the rest of the request.
  Db& db();
  // The caller of a SignedIn route.
  const AuthContext& auth() const;
  CompanyScope scope() { return CompanyScope(db(), auth()); }

  void set_auth(AuthContext auth) { auth_ = std::move(auth); }

 private:
  std::vector<std::string> params_;
  std::optional<DbPool::Lease> lease_;
  std::optional<AuthContext> auth_;
};

using Handler = std::function<void(RequestContext&)>;

class Router {
 public:
  // `pattern` is a regular expression matched against the whole (decoded) path.
  void add(std::string method, const std::string& pattern, Access access, Handler handler);
  void get(const std::string& pattern, Access access, Handler handler) { add("GET", pattern, access, std::move(handler)); }
  void post(const std::string& pattern, Access access, Handler handler) {
    add("POST", pattern, access, std::move(handler));
  }
  void put(const std::string& pattern, Access access, Handler handler) { add("PUT", pattern, access, std::move(handler)); }
  void patch(const std::string& pattern, Access access, Handler handler) {
    add("PATCH", pattern, access, std::move(handler));
  }
  void del(const std::string& pattern, Access access, Handler handler) {
    add("DELETE", pattern, access, std::move(handler));
  }

  struct Route {
    std::string method;
    std::string pattern_text;
    // The pattern's text before its first special character: a path that does not start with it
    // cannot match, and a string comparison is far cheaper than running the expression.
    std::string literal_prefix;
    std::regex pattern;
    Access access;
    Handler handler;
  };

  struct Match {
    const Route* route = nullptr;      // set when path and method match
    std::vector<std::string> params;
    std::vector<std::string> allowed;  // methods of routes whose path matched
  };

  Match find(const std::string& method, const std::string& path) const;

 private:
  std::vector<Route> routes_;
};

// Runs a matched route: authenticates SignedIn routes, then calls the handler.
void run_route(const Router::Match& match, RequestContext& ctx);

}  // namespace quelmora::service
