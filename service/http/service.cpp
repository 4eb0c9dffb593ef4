#include "http/service.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "http/routes.hpp"
#include "store/migrations.hpp"

namespace quelmora::service {

namespace {

bool is_api_path(const std::string& path) { return path == "/api" || path.rfind("/api/", 0) == 0; }

void clear_response(httplib::Response& res) {
  res.status = -1;
  res.headers.clear();
  res.body.clear();
}

std::string lower_ascii(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The httplib that Debian ships compresses with brotli at its slowest setting: some 300 ms for a
// page of the inventory, many times the work of answering it. gzip takes a few milliseconds and
// still shrinks JSON about tenfold, so an answer is compressed with gzip or not at all. (The
// request is httplib's own non-const object, handed to this handler as const.)
void offer_only_gzip(httplib::Request& req) {
  const auto [first, last] = req.headers.equal_range("Accept-Encoding");
  if (first == last) return;
  const bool gzip = std::any_of(first, last, [](const auto& h) { return lower_ascii(h.second).find("gzip") != std::string::npos; });
  req.headers.erase(first, last);
  if (gzip) req.headers.emplace("Accept-Encoding", "gzip");
}

// The methods and headers the interface uses on /api, for the browser engine's preflight.
constexpr const char* kCorsMethods = "GET, POST, PUT, PATCH, DELETE";
constexpr const char* kCorsHeaders = "Authorization, Content-Type";
constexpr const char* kCorsMaxAge = "600";

bool from_app_origin(const Config& config, const httplib::Request& req) {
  const std::string origin = req.get_header_value("Origin");
  return !origin.empty() && !config.app_origin.empty() && origin == config.app_origin;
}

// Only the desktop host's own origin may read /api answers from another origin; every other
// origin gets no CORS headers at all, so the browser keeps their pages out.
void add_cors_headers(const Config& config, const httplib::Request& req, httplib::Response& res) {
  if (!is_api_path(req.path)) return;
  res.set_header("Vary", "Origin");
  if (!from_app_origin(config, req)) return;
  res.set_header("Access-Control-Allow-Origin", config.app_origin);
  // Downloads name their file in this header; the page reads it.
  res.set_header("Access-Control-Expose-Headers", "Content-Disposition");
}

bool is_preflight(const Config& config, const httplib::Request& req) {
  return req.method == "OPTIONS" && is_api_path(req.path) && from_app_origin(config, req) &&
         req.has_header("Access-Control-Request-Method");
}

// No page or answer of this service may be shown inside another site's frame (a framed
// phone-approval page could be clicked through by a stranger's page). A content-security policy
// an answer already has gets the directive in place of any of its own; none gets one of its own.
void forbid_framing(httplib::Response& res) {
  constexpr std::string_view kDirective = "frame-ancestors 'none'";
  std::vector<std::string> policies;
  const auto [first, last] = res.headers.equal_range("Content-Security-Policy");
  for (auto it = first; it != last; ++it) policies.push_back(it->second);
  if (policies.empty()) policies.emplace_back();
  res.headers.erase("Content-Security-Policy");
  for (const std::string& policy : policies) {
    std::string kept;
    std::size_t start = 0;
    while (start <= policy.size()) {
      const std::size_t end = std::min(policy.find(';', start), policy.size());
      std::string directive = policy.substr(start, end - start);
      start = end + 1;
      const auto begin = directive.find_first_not_of(" \t");
      if (begin == std::string::npos) continue;
      directive = directive.substr(begin, directive.find_last_not_of(" \t") - begin + 1);
      const std::string name = lower_ascii(directive.substr(0, directive.find_first_of(" \t")));
      if (name == "frame-ancestors") continue;
      kept += directive + "; ";
    }
    res.set_header("Content-Security-Policy", kept + std::string(kDirective));
  }
  res.headers.erase("X-Frame-Options");
  res.set_header("X-Frame-Options", "DENY");
}

void send_internal_error(httplib::Response& res) {
  clear_response(res);
  send_json(res, 500, json{{"detail", texts::kInternalError}});
  forbid_framing(res);
}

}  // namespace

Startup prepare_database(const Config& config) {
  const std::filesystem::path db_path(config.db_path);
  if (db_path.has_parent_path()) std::filesystem::create_directories(db_path.parent_path());
  auto db = Db::open(config.db_path);
  Startup startup;
  startup.migrations_applied = apply_migrations(*db);
  if (config.seed == SeedMode::Demo && database_is_empty(*db)) {
    startup.demo = seed_demo(*db, std::chrono::system_clock::now());
  }
  return startup;
}

std::string host_for_url(const std::string& host) {
  return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

Service::Service(Config config)
    : state_(std::move(config)), startup_(prepare_database(state_.config)), ui_(state_.config.ui_dir) {
  register_all_routes(router_);
  if (state_.config.test_hooks) register_test_hook_routes(router_);

  server_.set_payload_max_length(state_.config.max_body_bytes);
  const std::size_t workers = std::max<std::size_t>(state_.config.worker_threads, 1);
  server_.new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
  // httplib closes a connection after 5 requests by default; a browser would reconnect all day.
  server_.set_keep_alive_max_count(1000);
  server_.set_keep_alive_timeout(static_cast<time_t>(std::max<std::int64_t>(state_.config.keep_alive_timeout.count(), 1)));

  // httplib's default also sets SO_REUSEPORT, which lets a second service bind the same port
  // and silently take half of the requests to another database. Only SO_REUSEADDR (a quick
  // restart after a stop) is wanted.
  // Answers go out as several writes (headers, then body): without this, Nagle's algorithm holds
  // the body back until the client's delayed acknowledgement, some 40 ms per request.
  server_.set_tcp_nodelay(true);
  server_.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });

  // Runs before any body is read. This httplib only enforces the size limit on bodies that
  // state their length, and inflates compressed bodies without any limit; browsers send
  // neither kind, so refusing them keeps one request from exhausting the memory.
  httplib::Server::HandlerWithResponse before_body = [this](const httplib::Request& req, httplib::Response& res) {
    offer_only_gzip(const_cast<httplib::Request&>(req));
    const bool chunked = lower_ascii(req.get_header_value("Transfer-Encoding")).find("chunked") != std::string::npos;
    const std::string encoding = lower_ascii(req.get_header_value("Content-Encoding"));
    int status = 0;
    if (chunked) {
      status = 411;
    } else if (!encoding.empty() && encoding != "identity") {
      status = 415;
    }
    if (status == 0) return httplib::Server::HandlerResponse::Unhandled;
    send_json(res, status, json{{"detail", default_error_text(status)}});
    res.set_header("Connection", "close");
    add_cors_headers(state_.config, req, res);
    forbid_framing(res);
    return httplib::Server::HandlerResponse::Handled;
  };
  server_.set_pre_routing_handler(before_body);

  auto handler = [this](const httplib::Request& req, httplib::Response& res) { dispatch(req, res); };
  server_.Get(".*", handler);
  server_.Post(".*", handler);
  server_.Put(".*", handler);
  server_.Patch(".*", handler);
  server_.Delete(".*", handler);
  server_.Options(".*", handler);

  // dispatch() catches everything itself; this is the net under the net.
  server_.set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, std::exception_ptr) { send_internal_error(res); });

  // Answers httplib produces on its own (unreadable request, body too large, address too long)
  // get the same JSON shape as ours.
  httplib::Server::HandlerWithResponse on_error = [this](const httplib::Request& req, httplib::Response& res) {
    forbid_framing(res);
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    send_json(res, res.status, json{{"detail", default_error_text(res.status)}});
    add_cors_headers(state_.config, req, res);
    return httplib::Server::HandlerResponse::Handled;
  };
  server_.set_error_handler(on_error);
}

Service::~Service() { stop(); }

void Service::dispatch(const httplib::Request& req, httplib::Response& res) {
  const bool api = is_api_path(req.path);
  if (is_preflight(state_.config, req)) {
    res.status = 204;
    res.set_header("Access-Control-Allow-Methods", kCorsMethods);
    res.set_header("Access-Control-Allow-Headers", kCorsHeaders);
    res.set_header("Access-Control-Max-Age", kCorsMaxAge);
    add_cors_headers(state_.config, req, res);
    forbid_framing(res);
    return;
  }
  Router::Match match;
  // Paths may carry one-time tokens (pending sign-ins, approvals): logs name the route instead.
  auto logged_path = [&] { return match.route ? match.route->pattern_text : std::string("(no route)"); };
  try {
    match = router_.find(req.method, req.path);
    if (match.route) {
      RequestContext ctx(req, res, state_, match.params);
      run_route(match, ctx);
    } else if (!match.allowed.empty()) {
      std::string allow;
      for (const auto& m : match.allowed) allow += (allow.empty() ? "" : ", ") + m;
      throw text_error(405, texts::kMethodNotAllowed).with_header("Allow", allow);
    } else if (!api && (req.method == "GET" || req.method == "HEAD")) {
      ui_.serve(req, res);
    } else {
      throw text_error(404, texts::kNotFound);
    }
  } catch (const ApiError& e) {
    clear_response(res);
    send_error(res, e);
  } catch (const std::exception& e) {
    std::cerr << fmt::format("quelmora-service: internal error in {} {}: {}\n", req.method, logged_path(), e.what());
    send_internal_error(res);
  } catch (...) {
    std::cerr << fmt::format("quelmora-service: internal error in {} {}\n", req.method, logged_path());
    send_internal_error(res);
  }
  // Answers about a person's shop are never kept by caches along the way.
  if (api && !res.has_header("Cache-Control")) res.set_header("Cache-Control", "no-store");
  add_cors_headers(state_.config, req, res);
  forbid_framing(res);
}

int Service::bind() {
  if (port_ >= 0) return port_;
  const std::string& host = state_.config.host;
  if (state_.config.port == 0) {
    port_ = server_.bind_to_any_port(host);
  } else if (server_.bind_to_port(host, state_.config.port)) {
    port_ = state_.config.port;
  }
  if (port_ < 0) {
    port_ = -1;
    throw std::runtime_error(fmt::format("cannot listen on {}:{} (address in use or not available)", host,
                                         state_.config.port));
  }
  resolve_origins(state_.config, port_);
  return port_;
}

void Service::run() {
  bind();
  server_.listen_after_bind();
}

void Service::start_in_background() {
  bind();
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  // stop() before the accept loop has started would be lost; wait for it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!server_.is_running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void Service::stop() {
  server_.stop();
  if (thread_.joinable()) thread_.join();
}

}  // namespace quelmora::service
