// The harness of the window tests: small page servers that collect what their pages report, and
// runs of a host binary with its own home folder and test-only settings.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "child_process.hpp"

namespace window_harness {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A page server on its own port of 127.0.0.1 that collects what its pages report.
class PageServer {
 public:
  PageServer() {
    server_.set_payload_max_length(1 << 20);
    server_.Post("/report", [this](const httplib::Request& request, httplib::Response& response) {
      response.set_header("Access-Control-Allow-Origin", "*");
      const auto report = json::parse(request.body, nullptr, false);
      if (!report.is_object() || !report.contains("name")) {
        response.status = 400;
        return;
      }
      std::lock_guard lock(mutex_);
      reports_[report["name"].get<std::string>()] = report.value("value", json());
      changed_.notify_all();
    });
    // Counts calls across page loads and processes: the answer is the call's number.
    server_.Post("/count", [this](const httplib::Request&, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      response.set_content(std::to_string(++count_), "text/plain");
    });
    server_.set_logger([this](const httplib::Request& request, const httplib::Response&) {
      std::lock_guard lock(mutex_);
      requested_.push_back(request.method + " " + request.path);
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ~PageServer() {
    server_.stop();
    thread_.join();
  }

  void page(const std::string& path, std::string html) {
    server_.Get(path, [html = std::move(html)](const httplib::Request&, httplib::Response& response) {
      response.set_content(html, "text/html; charset=utf-8");
    });
  }

  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // The reported value, once it arrives.
  std::optional<json> wait_for(const std::string& name, std::chrono::seconds limit = 20s) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, limit, [&] { return reports_.contains(name); })) return std::nullopt;
    return reports_[name];
  }

  json reports() {
    std::lock_guard lock(mutex_);
    return reports_;
  }

  std::vector<std::string> requested() {
    std::lock_guard lock(mutex_);
    return requested_;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, json> reports_;
  std::vector<std::string> requested_;
  int count_ = 0;
};

// One run of a host binary with its own home folder and the test-only settings of each test.
class HostRun {
 public:
  HostRun(const std::string& binary, const std::vector<std::string>& arguments,
          const std::map<std::string, std::string>& environment, const fs::path& home) {
    fs::create_directories(home);
    stderr_path_ = home / "stderr.txt";
    test_process::ChildOptions options{.environment = {{"HOME", home.string()},
                                                       {"XDG_DATA_HOME", (home / "data").string()},
                                                       {"XDG_CACHE_HOME", (home / "cache").string()},
                                                       {"XDG_CONFIG_HOME", (home / "config").string()},
                                                       {"GSETTINGS_BACKEND", "memory"},
                                                       {"LC_ALL", "C.UTF-8"}},
                                       .log = stderr_path_,
                                       .keep_output = true};
    // The test's own settings win over the defaults above.
    for (const auto& [name, value] : environment) options.environment[name] = value;
    std::vector<std::string> argv{binary};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    pid_ = test_process::start_child(argv, options);
  }

  ~HostRun() {
    if (!exit_code_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  // The exit code, or nothing when the host still runs after `limit` (it is then killed).
  std::optional<int> wait(std::chrono::seconds limit = 30s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return exit_code_;
      }
      std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
  }

  std::string error_output() const { return read_file(stderr_path_); }

 private:
  pid_t pid_ = -1;
  std::optional<int> exit_code_;
  fs::path stderr_path_;
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::getenv("DISPLAY") != nullptr) << "the window tests need a display: run them under xvfb-run -a";
    home_ = fs::temp_directory_path() /
            ("quelmora-window-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(home_);
    fs::create_directories(home_);
  }
  void TearDown() override { fs::remove_all(home_); }

  fs::path home_;
};

// What every test page uses to report.
inline constexpr const char* kReportScript = R"JS(
const report = (name, value) => fetch('/report', { method: 'POST', body: JSON.stringify({ name, value }) });
const outcome = (promise) => promise.then((value) => ({ ok: true, value }), (error) => ({ ok: false, error: error.message }));
const pause = (ms) => new Promise((done) => setTimeout(done, ms));
)JS";

// `constants`: declarations the script needs from the test, such as another server's origin.
inline std::string page(const std::string& body, const std::string& script, const std::string& constants = "") {
  return "<!doctype html><html><head><meta charset=\"utf-8\"><script>" + std::string(kReportScript) + constants +
         "</script></head><body>" + body + "<script>(async () => {" + script + "})();</script></body></html>";
}

inline json ok(const json& value) { return {{"ok", true}, {"value", value}}; }
inline json failed(const std::string& text) { return {{"ok", false}, {"error", text}}; }

}  // namespace window_harness
