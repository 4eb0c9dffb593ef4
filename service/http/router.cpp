/*
 * Matches requests to registered routes and runs them. add stores each route's literal prefix and
 * compiled regex. find walks the routes in registration order, using the prefix as a cheap filter:
 * it takes the first route with the wanted method and collects every method whose pattern matched
 * the path. RequestContext leases a database connection on the first db() call and keeps it until
 * the request ends. auth() works only after run_route has authenticated a SignedIn route.
 */
#include "http/router.hpp"

#include <algorithm>

namespace quelmora::service {

Db& RequestContext::db() {
  // The lease is made on first use only, so routes that never touch the database take no
  // connection.
  if (!lease_) lease_.emplace(state.pool.acquire());
  return **lease_;
}

const AuthContext& RequestContext::auth() const {
  // Public routes never set auth_, so calling auth() there is a programming error, not a client
  // error.
  if (!auth_) throw std::logic_error("auth() called on a route that is not SignedIn");
  return *auth_;
}

namespace {
std::string literal_prefix_of(const std::string& pattern) {
  // An alternative outside every group could match a path with another start.
  int depth = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '\\') ++i;
    else if (pattern[i] == '(') ++depth;
    else if (pattern[i] == ')') --depth;
    else if (pattern[i] == '|' && depth == 0) return {};
  }
  const auto special = pattern.find_first_of("\\^$.|?*+()[]{}");
  std::string prefix = pattern.substr(0, special);
  // A quantifier binds to the character before it, which is then optional or repeated.
  if (special != std::string::npos && !prefix.empty() && std::string_view("?*{").find(pattern[special]) != std::string_view::npos) {
    prefix.pop_back();
  }
  return prefix;
}
}  // namespace

void Router::add(std::string method, const std::string& pattern, Access access, Handler handler) {
  routes_.push_back(Route{std::move(method), pattern, literal_prefix_of(pattern),
                          std::regex(pattern, std::regex::ECMAScript), access, std::move(handler)});
}

Router::Match Router::find(const std::string& method, const std::string& path) const {
  // HEAD is answered as GET without its body (httplib drops it).
  const std::string wanted = method == "HEAD" ? "GET" : method;
  Match match;
  for (const auto& route : routes_) {
    if (!path.starts_with(route.literal_prefix)) continue;
    std::smatch m;
    if (!std::regex_match(path, m, route.pattern)) continue;
    // allowed collects each distinct method whose pattern matched, so a 405 answer can list them
    // even when no route has the wanted method.
    if (std::find(match.allowed.begin(), match.allowed.end(), route.method) == match.allowed.end()) {
      match.allowed.push_back(route.method);
    }
    // The first matching route in registration order wins, and later ones only add to allowed.
    // Captures start at index 1 because m[0] is the whole path.
    if (route.method == wanted && !match.route) {
      match.route = &route;
      for (std::size_t i = 1; i < m.size(); ++i) match.params.push_back(m[i].str());
    }
  }
  return match;
}

void run_route(const Router::Match& match, RequestContext& ctx) {
  if (match.route->access == Access::SignedIn) {
    // Authentication reads the database, so every SignedIn route leases a connection before its
    // handler runs.
    ctx.set_auth(authenticate(ctx.db(), ctx.req.get_header_value("Authorization")));
  }
  match.route->handler(ctx);
}

}  // namespace quelmora::service
