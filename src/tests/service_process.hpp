// The real local service for a window test: its own process on a free port of 127.0.0.1, a fresh
// database in a folder of the test, the demo shop and the built interface; and a small client of
// its operations that speaks as one signed-in user.
#pragma once

#include <httplib.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>

#include "child_process.hpp"

namespace service_process {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

inline std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ServiceProcess {
 public:
  // Throws std::runtime_error with the service's output when it does not start listening.
  ServiceProcess(const fs::path& binary, const fs::path& ui_dist, const fs::path& folder) : folder_(folder) {
    fs::create_directories(folder_);
    log_ = folder_ / "service.log";
    const std::string db = (folder_ / "quelmora.db").string();
    pid_ = test_process::start_child({binary.string(), "--host", "127.0.0.1", "--port", "0", "--db", db, "--ui",
                                      ui_dist.string(), "--seed", "demo"},
                                     {.log = log_});
    const std::regex listening(R"(listening on (http://[0-9.]+:[0-9]+))");
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (true) {
      std::smatch found;
      const std::string text = read_text(log_);
      if (std::regex_search(text, found, listening)) {
        origin_ = found[1];
        break;
      }
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        throw std::runtime_error("the service ended before listening: " + text);
      }
      if (std::chrono::steady_clock::now() > until) {
        throw std::runtime_error("the service did not listen within 30 s: " + text);
      }
      std::this_thread::sleep_for(20ms);
    }
  }

  ~ServiceProcess() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (::waitpid(pid_, nullptr, WNOHANG) != pid_) {
      if (std::chrono::steady_clock::now() > until) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        break;
      }
      std::this_thread::sleep_for(20ms);
    }
  }

  ServiceProcess(const ServiceProcess&) = delete;
  ServiceProcess& operator=(const ServiceProcess&) = delete;

  // "http://127.0.0.1:PORT", without a trailing slash.
  const std::string& origin() const { return origin_; }
  std::string output() const { return read_text(log_); }

 private:
  fs::path folder_;
  fs::path log_;
  pid_t pid_ = -1;
  std::string origin_;
};

// One user's calls to the service's operations under "/api"; a failed call throws with its answer.
class ApiClient {
 public:
  ApiClient(std::string origin, const std::string& email, const std::string& password)
      : origin_(std::move(origin)) {
    token_ = call("POST", "/auth/login", {{"email", email}, {"password", password}}).at("access_token");
  }

  json call(const std::string& method, const std::string& path, const json& body = nullptr) const {
    const auto answer = send(method, path, body);
    if (answer.body.empty()) return nullptr;
    return json::parse(answer.body);
  }

  // The answer's bytes as they came (printer-ready payloads).
  std::string bytes(const std::string& path) const { return send("GET", path, nullptr).body; }

 private:
  httplib::Response send(const std::string& method, const std::string& path, const json& body) const {
    httplib::Client client(origin_);
    client.set_read_timeout(30, 0);
    httplib::Request request;
    request.method = method;
    request.path = "/api" + path;
    if (!token_.empty()) request.set_header("Authorization", "Bearer " + token_);
    if (!body.is_null()) {
      request.body = body.dump();
      request.set_header("Content-Type", "application/json");
    }
    auto result = client.send(request);
    if (!result) throw std::runtime_error(method + " " + path + ": " + httplib::to_string(result.error()));
    if (result->status < 200 || result->status >= 300) {
      throw std::runtime_error(method + " " + path + ": " + std::to_string(result->status) + " " + result->body);
    }
    return *result;
  }

  std::string origin_;
  std::string token_;
};

}  // namespace service_process
