// The quelmora-service executable as scripts and test harnesses run it.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <regex>
#include <thread>

#include "support/support.hpp"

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
    // Closing the read ends in the child leaves the parent as the only holder of them, so the
    // child never keeps its own output pipes open for reading.
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    std::vector<std::string> all{QUELMORA_SERVICE_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // Each pointer from data() points into a string owned by all, which stays alive until
    // posix_spawn has copied the arguments; argv[0] is the binary path and the list ends with the
    // nullptr that exec requires.
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, QUELMORA_SERVICE_BINARY, &actions, nullptr, argv.data(), environ) != 0) {
      throw std::runtime_error("spawn");
    }
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its copies of the write ends so that a read sees end of file once the
    // child's copies are closed; without this, read_stderr could never return.
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }
  // pid_ is still positive only if wait_exit never reaped the child, so a finished child is never
  // signalled or waited for a second time.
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
    // The search covers everything gathered in stdout_ across calls, so a line matched earlier
    // ends a later call at once; each pass reads at most 1024 bytes.
    while (!std::regex_search(stdout_, line) && std::chrono::steady_clock::now() < deadline) {
      pollfd p{out_, POLLIN, 0};
      // The 100 ms poll lets the deadline be checked again; a timeout or an interrupted poll
      // simply loops.
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[1024];
      const ssize_t n = read(out_, buf, sizeof buf);
      // End of file or a read error means the child closed stdout, usually because it exited, so
      // waiting longer cannot help.
      if (n <= 0) break;
      stdout_.append(buf, static_cast<std::size_t>(n));
    }
    return stdout_;
  }

  // Blocks until every copy of the stderr write end is closed, normally when the child has exited,
  // and answers everything it wrote there.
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
    // WNOHANG answers 0 while the child runs, so this checks every 10 ms and kills the child only
    // once the limit has passed.
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Marking the child as reaped keeps the destructor from killing a pid that may already belong
    // to another process.
    pid_ = -1;
    // A death by signal is reported as 128 plus the signal number, as shells do; a child killed
    // here with SIGKILL (9) reports 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  pid_t pid() const { return pid_; }

 private:
  // -1 means there is no child to kill or wait for.
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  // Everything read from stdout so far, kept between read_until calls.
  std::string stdout_;
};

// Port 0 lets the system choose a free port, and the db path's parent directories do not exist
// beforehand, so the exists check shows the service creates them.
TEST(Binary, PrintsListeningLineServesAndStopsOnSigterm) {
  TempDir dir;
  const auto db = dir.path() / "deep" / "var" / "q.db";
  Child child({"--port", "0", "--db", db.string(), "--ui", (dir.path() / "dist").string(), "--seed", "demo"});
  // The trailing newline in the pattern keeps a port number that has only partly arrived from
  // being taken.
  const std::regex listening(R"(listening on http://127\.0\.0\.1:(\d+)\n)");
  const std::string out = child.read_until(listening, std::chrono::seconds(20));
  std::smatch m;
  ASSERT_TRUE(std::regex_search(out, m, listening)) << out << child.read_stderr();
  const int port = std::stoi(m[1]);
  EXPECT_GT(port, 0);
  // Being different from 8787, the default port, shows that "--port 0" was not replaced by the
  // default.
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

  // SIGTERM must end the service with exit code 0; if it hangs, wait_exit kills it after 15
  // seconds and reports 137.
  kill(child.pid(), SIGTERM);
  EXPECT_EQ(child.wait_exit(), 0);
}

// Each case is an unknown flag, a port out of range or a seed outside demo|none. The service exits
// without listening, so read_stderr returns after wait_exit.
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
  // An in-process service holds a port, and the binary is asked to bind that same port.
  RunningService running(ServiceOptions{SeedMode::None, nullptr, nullptr});
  TempDir dir;
  Child child({"--port", std::to_string(running.service().port()), "--db", (dir.path() / "q.db").string(), "--seed",
               "none"});
  EXPECT_EQ(child.wait_exit(), 1);
  EXPECT_NE(child.read_stderr().find("cannot listen"), std::string::npos);
}

// A sale body as the counter sends it, paid in cash, sold without stock so that only the
// writes themselves are tested.
json cash_sale(std::int64_t branch, std::int64_t product, std::int64_t price, const std::string& key) {
  // One unit of the product at its price, with no discount, paid by one cash payment of that
  // price, so the stored payments should add up to the sale's total; key is sent as
  // idempotency_key.
  return json{{"items", json::array({json{{"item_type", "catalog"}, {"product_id", product}, {"quantity", 1},
                                          {"stock_branch_id", nullptr}, {"delivery_status", "delivered"},
                                          {"delivery_notes", nullptr}, {"discount_value", 0},
                                          {"discount_type", "amount"}, {"sell_without_stock", true}}})},
              {"payments", json::array({json{{"method", "cash"}, {"amount", price}, {"note", nullptr}}})},
              {"payment_method", "cash"}, {"discount_value", 0}, {"discount_type", "amount"}, {"points_redeem", 0},
              {"skip_dte", false}, {"skip_dte_reason", nullptr}, {"branch_id", branch}, {"seller_id", nullptr},
              {"document_type", "boleta"}, {"customer_rut", nullptr}, {"customer_name", nullptr},
              {"customer_giro", nullptr}, {"customer_address", nullptr}, {"customer_comuna", nullptr},
              {"customer_id", nullptr}, {"delivery_method", nullptr}, {"pickup_branch_id", nullptr},
              {"shipping_address", nullptr}, {"shipping_cost", nullptr}, {"awaiting_payment", true},
              {"idempotency_key", key}};
}

// Answers -1 if the listening line does not appear within 30 seconds or stdout closes first, which
// is why callers assert a port above 0.
int port_of(Child& child) {
  const std::regex listening(R"(listening on http://127\.0\.0\.1:(\d+)\n)");
  const std::string out = child.read_until(listening, std::chrono::seconds(30));
  std::smatch m;
  if (!std::regex_search(out, m, listening)) return -1;
  return std::stoi(m[1]);
}

// Killed without warning in the middle of many sales, the service starts again on the same file
// with every sale it had acknowledged there exactly once, and nothing half-written.
TEST(Binary, EveryAcknowledgedSaleSurvivesAKillExactlyOnce) {
  TempDir dir;
  const std::string db_path = (dir.path() / "q.db").string();
  const std::vector<std::string> args{"--port", "0", "--db", db_path, "--ui", (dir.path() / "dist").string(),
                                      "--seed", "demo"};
  // Held by pointer so that a fresh Child can take its place after the kill; the old one has been
  // reaped by then, so its destructor only closes the pipes.
  auto child = std::make_unique<Child>(args);
  const int port = port_of(*child);
  ASSERT_GT(port, 0) << child->read_stderr();

  httplib::Client cli("127.0.0.1", port);
  auto login = cli.Post("/api/auth/login", R"({"email":"caja@tienda-demo.cl","password":"Demo2026!"})",
                        "application/json");
  ASSERT_TRUE(login && login->status == 200);
  const json signed_in = json::parse(login->body);
  const std::string token = signed_in["access_token"];
  const std::int64_t branch = signed_in["user"]["default_branch_id"];
  // A cash session is opened for the user's default branch before any sale, and 201 is required.
  auto opened = cli.Post("/api/cash/sessions", bearer(token),
                         json{{"branch_id", branch}, {"opening_amount", 10000}, {"notes", nullptr}}.dump(),
                         "application/json");
  ASSERT_TRUE(opened && opened->status == 201) << (opened ? opened->body : "");
  auto catalog = cli.Get("/api/products/pos-catalog", bearer(token));
  ASSERT_TRUE(catalog && catalog->status == 200);
  std::int64_t product = 0, price = 0;
  const json products = json::parse(catalog->body)["products"];
  for (const json& p : products) {
    // Takes the first product sold by unit with a positive price; a product with no sale_mode
    // counts as sold by unit.
    if (p.value("sale_mode", "unit") == "unit" && p["price"].get<std::int64_t>() > 0) {
      product = p["id"];
      price = p["price"];
      break;
    }
  }
  ASSERT_GT(product, 0);

  // The highest sale id before the writers start lets the later checks look only at sales made in
  // this run; COALESCE gives 0 on an empty table.
  const std::int64_t seeded_sales = Db::open(db_path)->scalar("SELECT COALESCE(MAX(id), 0) FROM sales").value_or(0);
  constexpr int kWriters = 8;
  std::mutex acknowledged_mutex;
  std::vector<std::pair<std::string, std::int64_t>> acknowledged;  // key, sale id
  std::atomic<bool> stop{false};
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    // w is captured by value so each writer builds its own keys, for example "crash-3-6" for
    // writer 3 on its seventh request; no two requests share a key.
    writers.emplace_back([&, w] {
      httplib::Client own("127.0.0.1", port);
      // The 5 s read timeout makes a request caught by the kill fail instead of hanging the
      // writer.
      own.set_read_timeout(5, 0);
      for (int n = 0; !stop && n < 5000; ++n) {
        const std::string key = "crash-" + std::to_string(w) + "-" + std::to_string(n);
        auto res = own.Post("/api/sales", bearer(token), cash_sale(branch, product, price, key).dump(),
                            "application/json");
        // A transport failure ends only this writer; every other thread keeps posting until it
        // also fails or stop is set.
        if (!res) break;  // the service is gone
        // Only sales answered with 201 count as acknowledged, and only those are checked after the
        // restart.
        if (res->status == 201) {
          std::lock_guard lock(acknowledged_mutex);
          acknowledged.emplace_back(key, json::parse(res->body)["id"].get<std::int64_t>());
        }
      }
    });
  }
  // Kill once the writers are well under way.
  for (int waited = 0; waited < 300; ++waited) {
    {
      std::lock_guard lock(acknowledged_mutex);
      if (acknowledged.size() >= 200) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // SIGKILL gives the service no chance to finish writes or close the database.
  kill(child->pid(), SIGKILL);
  child->wait_exit();
  stop = true;
  // After the join no writer is left, so acknowledged is read without the mutex from here on.
  for (auto& t : writers) t.join();
  ASSERT_FALSE(acknowledged.empty());

  // Starts again on the same file with the same arguments; waiting for the listening line gives
  // the service time to open and prepare the database before it is checked.
  child = std::make_unique<Child>(args);
  const int again = port_of(*child);
  ASSERT_GT(again, 0) << child->read_stderr();

  auto db = Db::open(db_path);
  // integrity_check answers a single "ok" row when the file has no corruption.
  Stmt check = db->prepare("PRAGMA integrity_check");
  ASSERT_TRUE(check.step());
  EXPECT_EQ(check.text_at(0), "ok");
  for (const auto& [key, sale_id] : acknowledged) {
    SCOPED_TRACE(key);
    // Exactly once means one stored key and one sale row for each acknowledged sale.
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM idempotency_keys WHERE key = ?", key), 1);
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM sales WHERE id = ?", sale_id), 1);
  }
  // Nothing half-written: every sale has its line and payments that add up to its total.
  EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM sales s WHERE s.id > ? AND "
                       "NOT EXISTS (SELECT 1 FROM sale_items i WHERE i.sale_id = s.id)",
                       seeded_sales),
            0);
  // Counts new sales whose total differs from the sum of their payments; a sale with no payment
  // rows sums to 0.
  EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM sales s WHERE s.id > ? AND s.total <> "
                       "(SELECT COALESCE(SUM(amount), 0) FROM sale_payments p WHERE p.sale_id = s.id)",
                       seeded_sales),
            0);
  // The same key again answers the sale already made.
  httplib::Client after("127.0.0.1", again);
  // Replays the earliest acknowledged key with the token issued before the kill, so the token must
  // still be accepted after the restart.
  const auto& [first_key, first_id] = acknowledged.front();
  auto replay = after.Post("/api/sales", bearer(token), cash_sale(branch, product, price, first_key).dump(),
                           "application/json");
  ASSERT_TRUE(replay);
  // The answer must carry the id of the stored sale, not that of a new one.
  EXPECT_EQ(json::parse(replay->body)["id"], first_id) << replay->body;
}

}  // namespace
}  // namespace quelmora::service::testing
