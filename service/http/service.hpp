#pragma once

#include <httplib.h>

#include <memory>
#include <optional>
#include <thread>

#include "demo/seed.hpp"
#include "http/config.hpp"
#include "http/router.hpp"
#include "http/static_ui.hpp"

namespace quelmora::service {

struct Startup {
  int migrations_applied = 0;
  std::optional<DemoShop> demo;  // set when this start wrote the demo shop
};

// Creates the database's folder and file, brings its schema up to date and, when asked and
// the database is new and empty, writes the demo shop.
Startup prepare_database(const Config& config);

// The local service: database, routes, the built interface and the HTTP server around them.
class Service {
 public:
  explicit Service(Config config);
  ~Service();
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  // Routes may be added until the server starts.
  Router& router() { return router_; }
  ServiceState& state() { return state_; }
  const ServiceState& state() const { return state_; }
  const Startup& startup() const { return startup_; }

  // Binds the listening socket and answers the port (the chosen one when config.port is 0).
  // Connections are accepted from here on; throws when the address cannot be bound.
  int bind();
  // Serves until stop().
  void run();
  // bind() if needed, then serves on a background thread; returns once the server runs.
  void start_in_background();
  void stop();
  int port() const { return port_; }

 private:
  void dispatch(const httplib::Request& req, httplib::Response& res);

  ServiceState state_;
  Startup startup_;
  Router router_;
  StaticUi ui_;
  httplib::Server server_;
  std::thread thread_;
  int port_ = -1;
};

// "127.0.0.1" as is, "::1" as "[::1]": the host part of an http address.
std::string host_for_url(const std::string& host);

}  // namespace quelmora::service
