// The quelmora-service executable as scripts and test harnesses run it.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>

#include "support.hpp"

extern char** environ;

namespace quelmora::service::testing {
namespace {

class Child {
 public:
  explicit Child(const std::vector<std::string>& args) {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    std::vector<std::string> all{QUELMORA_SERVICE_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, QUELMORA_SERVICE_BINARY, &actions, nullptr, argv.data(), environ) != 0) {
      throw std::runtime_error("spawn");
    }
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(out_);
    close(err_);
  }

  // Reads stdout until a line matches, or the time runs out; answers everything read.
  std::string read_until(const std::regex& line, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!std::regex_search(stdout_, line) && std::chrono::steady_clock::now() < deadline) {
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[1024];
      const ssize_t n = read(out_, buf, sizeof buf);
      if (n <= 0) break;
      stdout_.append(buf, static_cast<std::size_t>(n));
    }
    return stdout_;
  }

  std::string read_stderr() {
    std::string text;
    char buf[1024];
    ssize_t n;
    while ((n = read(err_, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
    return text;
  }

  // The exit code; a child still running after the time limit is killed (and reported as such).
  int wait_exit(std::chrono::seconds limit = std::chrono::seconds(15)) {
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string stdout_;
};

TEST(Binary, PrintsListeningLineServesAndStopsOnSigterm) {
  TempDir dir;
  const auto db = dir.path() / "deep" / "var" / "q.db";
  Child child({"--port", "0", "--db", db.string(), "--ui", (dir.path() / "dist").string(), "--seed", "demo"});
  const std::regex listening(R"(listening on http://127\.0\.0\.1:(\d+)\n)");
  const std::string out = child.read_until(listening, std::chrono::seconds(20));
  std::smatch m;
  ASSERT_TRUE(std::regex_search(out, m, listening)) << out << child.read_stderr();
  const int port = std::stoi(m[1]);
  EXPECT_GT(port, 0);
  EXPECT_NE(port, 8787);
  // The demo credentials come before the address.
  EXPECT_LT(out.find("duena@tienda-demo.cl"), out.find("listening on"));
  EXPECT_NE(out.find("Demo2026!"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(db));

  httplib::Client cli("127.0.0.1", port);
  auto res = cli.Get("/api/health");
  ASSERT_TRUE(res);
  EXPECT_EQ(json_of(res)["status"], "ok");
  res = cli.Post("/api/auth/login", R"({"email":"caja@tienda-demo.cl","password":"Demo2026!"})", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);

  kill(child.pid(), SIGTERM);
  EXPECT_EQ(child.wait_exit(), 0);
}

TEST(Binary, UsageErrorsExitWith2AndExplainOnStderr) {
  for (const auto& args : {std::vector<std::string>{"--bogus"}, std::vector<std::string>{"--port", "99999"},
                           std::vector<std::string>{"--seed", "maybe"}}) {
    SCOPED_TRACE(args[0]);
    Child child(args);
    EXPECT_EQ(child.wait_exit(), 2);
    const std::string err = child.read_stderr();
    EXPECT_NE(err.find("usage: quelmora-service"), std::string::npos) << err;
    EXPECT_NE(err.find("--seed demo|none"), std::string::npos) << err;
  }
}

TEST(Binary, PortInUseIsReportedAndExits1) {
  RunningService running(ServiceOptions{SeedMode::None, nullptr, nullptr});
  TempDir dir;
  Child child({"--port", std::to_string(running.service().port()), "--db", (dir.path() / "q.db").string(), "--seed",
               "none"});
  EXPECT_EQ(child.wait_exit(), 1);
  EXPECT_NE(child.read_stderr().find("cannot listen"), std::string::npos);
}

}  // namespace
}  // namespace quelmora::service::testing
