// A reverse proxy in front of the real service, whose origin the host loads: every request goes to
// the service as it came, and every answer comes back as the service gave it, except that each HTML
// page gets one script of the test's own (the driver) at the end of its head. The driver reports to
// the proxy itself on "/__driver/report"; those reports never reach the service.
#pragma once

#include <httplib.h>
#include <strings.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace driving_proxy {

using nlohmann::json;
using namespace std::chrono_literals;

inline bool same_name(const std::string& a, const char* b) { return ::strcasecmp(a.c_str(), b) == 0; }

class DrivingProxy {
 public:
  // `head_script`: the text of the script element's body.
  DrivingProxy(std::string service_origin, std::string head_script)
      : service_origin_(std::move(service_origin)), head_script_(std::move(head_script)) {
    server_.set_payload_max_length(16 << 20);
    server_.Post("/__driver/report", [this](const httplib::Request& request, httplib::Response& response) {
      record(request.body);
      response.status = 204;
    });
    const auto forward = [this](const httplib::Request& request, httplib::Response& response) {
      pass_on(request, response);
    };
    server_.Get(".*", forward);
    server_.Post(".*", forward);
    server_.Put(".*", forward);
    server_.Patch(".*", forward);
    server_.Delete(".*", forward);
    server_.Options(".*", forward);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(5ms);
  }

  ~DrivingProxy() {
    server_.stop();
    thread_.join();
  }

  DrivingProxy(const DrivingProxy&) = delete;
  DrivingProxy& operator=(const DrivingProxy&) = delete;

  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // The first report named one of `names`, as {name, value}, once it arrives.
  std::optional<json> wait_for_any(const std::vector<std::string>& names, std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    std::optional<json> found;
    changed_.wait_for(lock, limit, [&] {
      for (const auto& report : reports_) {
        for (const auto& name : names) {
          if (report.value("name", "") == name) {
            found = report;
            return true;
          }
        }
      }
      return false;
    });
    return found;
  }

  // Every report in the order received, and the requests that went through with their status:
  // what a failure shows.
  json history() {
    std::lock_guard lock(mutex_);
    return {{"reports", reports_}, {"requests", requests_}};
  }

  // The service's answers, as JSON, to the page's requests "METHOD /target" so far.
  std::vector<json> answers_to(const std::string& method, const std::string& target) {
    std::lock_guard lock(mutex_);
    std::vector<json> found;
    for (const auto& [request, answer] : answers_) {
      if (request == method + " " + target) found.push_back(json::parse(answer, nullptr, false));
    }
    return found;
  }

 private:
  void record(const std::string& body) {
    auto report = json::parse(body, nullptr, false);
    if (!report.is_object()) report = {{"name", "unreadable"}, {"value", body}};
    std::lock_guard lock(mutex_);
    reports_.push_back(std::move(report));
    changed_.notify_all();
  }

  void pass_on(const httplib::Request& request, httplib::Response& response) {
    httplib::Client client(service_origin_);
    client.set_read_timeout(60, 0);
    client.set_url_encode(false);
    httplib::Request out;
    out.method = request.method;
    out.path = request.target;
    out.body = request.body;
    for (const auto& [name, value] : request.headers) {
      // httplib adds the connection's addresses as headers; the connection's own headers and the
      // length belong to each hop. Without Accept-Encoding the page's HTML comes back readable.
      if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT" ||
          same_name(name, "Host") ||
          same_name(name, "Connection") ||
          same_name(name, "Content-Length") ||
          same_name(name, "Accept-Encoding")) {
        continue;
      }
      out.headers.emplace(name, value);
    }
    auto result = client.send(out);
    if (!result) {
      response.status = 502;
      response.set_content("proxy: " + httplib::to_string(result.error()), "text/plain");
      return;
    }
    response.status = result->status;
    std::string content_type = "application/octet-stream";
    for (const auto& [name, value] : result->headers) {
      if (same_name(name, "Content-Type")) {
        content_type = value;
      } else if (!same_name(name, "Content-Length") &&
                 !same_name(name, "Transfer-Encoding") &&
                 !same_name(name, "Connection") &&
                 !same_name(name, "Keep-Alive")) {
        response.headers.emplace(name, value);
      }
    }
    std::string body = result->body;
    {
      std::lock_guard lock(mutex_);
      const std::string line = request.method + " " + request.target;
      requests_.push_back(line + " → " + std::to_string(result->status));
      if (content_type.starts_with("application/json")) answers_.emplace_back(line, body);
    }
    if (content_type.starts_with("text/html")) {
      const auto head_end = body.find("</head>");
      if (head_end != std::string::npos) body.insert(head_end, "<script>" + head_script_ + "</script>");
    }
    response.set_content(std::move(body), content_type);
  }

  std::string service_origin_;
  std::string head_script_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<json> reports_;
  std::vector<std::string> requests_;
  std::vector<std::pair<std::string, std::string>> answers_;
};

}  // namespace driving_proxy
