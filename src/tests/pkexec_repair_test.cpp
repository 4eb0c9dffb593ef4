// The Linux repair script, run by a stand-in for pkexec against the test's own CUPS scheduler: the
// service restart is recorded by stand-ins for systemctl and service, the cancel and resume are the
// real CUPS tools.
#include "platform/gtk/pkexec_repair.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

#include "cups_daemon.hpp"
#include "platform/gtk/cups_spooler.hpp"
#include "printing/byte_streams.hpp"
#include "printing/health.hpp"
#include "printing/raw_print.hpp"

namespace quelmora {
namespace {

namespace fs = std::filesystem;
using testing::CupsDaemon;
using testing::read_file;

void write_script(const fs::path& path, const std::string& body) {
  std::ofstream(path) << "#!/bin/sh\n" << body;
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class PkexecRepairTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    try {
      daemon_ = new CupsDaemon();
    } catch (const std::exception& error) {
      start_failure_ = error.what();
    }
  }
  static void TearDownTestSuite() {
    delete daemon_;
    daemon_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(daemon_ != nullptr) << "the test's own CUPS scheduler did not start: " << start_failure_;
    bin_ = daemon_->folder() / ("bin-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::create_directories(bin_);
    // Each argument on its own line, so a test sees exactly what arrived.
    write_script(bin_ / "systemctl", "for a in \"$@\"; do echo \"$a\"; done >> \"" + (bin_ / "restarts").string() + "\"\n");
    write_script(bin_ / "service", "for a in \"$@\"; do echo \"$a\"; done >> \"" + (bin_ / "restarts").string() + "\"\n");
    write_script(bin_ / "fake-pkexec", "printf '%s\\0' \"$@\" > \"" + (bin_ / "elevated").string() + "\"\nexec \"$@\"\n");
  }

  std::vector<std::string> elevated_arguments() const {
    const std::string text = read_file(bin_ / "elevated");
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1) {
      out.push_back(text.substr(start, end - start));
    }
    return out;
  }

  static inline CupsDaemon* daemon_ = nullptr;
  static inline std::string start_failure_;
  fs::path bin_;
};

TEST_F(PkexecRepairTest, TheNameTravelsAsOneArgumentAndTheScriptNeverChanges) {
  const PkexecRepair repair("pkexec");
  for (const std::string name : {"Caja80", "Caja$(reboot)`id`;rm -rf /", "O'Higgins \"x\"", "-x"}) {
    const auto line = repair.command_line(name);
    EXPECT_EQ(line, (std::vector<std::string>{"pkexec", "/bin/sh", "-c", cups_repair_script(),
                                              "quelmora-reparar-impresora", name}));
  }
}

TEST_F(PkexecRepairTest, RestartsTheServiceCancelsTheJobsAndResumesThePrinter) {
  // Characters a shell would act on, in a name CUPS accepts.
  const std::string name = "Caja$(touch${IFS}hecho)`touch${IFS}hecho2`;&|*";
  const fs::path device = daemon_->add_raw_queue(name);
  daemon_->run_tool("cupsdisable", {name});
  CupsSpooler spooler(daemon_->server());
  print_raw(spooler, name, test_page());
  print_raw(spooler, name, test_label());
  ASSERT_EQ(printer_health(spooler, name).jobs_count, 2);

  const ScopedEnv path("PATH", bin_.string() + ":" + std::getenv("PATH"));
  const ScopedEnv server("CUPS_SERVER", daemon_->server());
  const fs::path work = fs::current_path();
  fs::current_path(bin_);
  const auto run = PkexecRepair((bin_ / "fake-pkexec").string()).run(name, 20'000);
  fs::current_path(work);

  EXPECT_EQ(run.kind, RepairRun::Kind::kFinished);
  EXPECT_EQ(run.code, 0u);
  EXPECT_EQ(elevated_arguments(),
            (std::vector<std::string>{"/bin/sh", "-c", cups_repair_script(), "quelmora-reparar-impresora", name}));
  const std::string restarts = read_file(bin_ / "restarts");
  EXPECT_TRUE(restarts == "restart\ncups.service\n" || restarts == "cups\nrestart\n") << restarts;
  const auto after = printer_health(spooler, name);
  EXPECT_EQ(after.jobs_count, 0);
  EXPECT_TRUE(after.ok) << after.problem.value_or("");
  EXPECT_FALSE(fs::exists(bin_ / "hecho"));
  EXPECT_FALSE(fs::exists(bin_ / "hecho2"));
  EXPECT_EQ(read_file(device), "");  // the cancelled jobs never printed
}

TEST_F(PkexecRepairTest, ANameLikeAnOptionOnlyGetsTheRestart) {
  // "cancel -a -a" would cancel the jobs of every printer.
  daemon_->run_tool("lpadmin", {"-p", "-a", "-v", "socket://127.0.0.1:9", "-E"});
  daemon_->run_tool("lpadmin", {"-p", "Otra", "-v", "socket://127.0.0.1:9", "-E"});
  daemon_->run_tool("cupsdisable", {"Otra"});
  CupsSpooler spooler(daemon_->server());
  print_raw(spooler, "Otra", test_page());

  const ScopedEnv path("PATH", bin_.string() + ":" + std::getenv("PATH"));
  const ScopedEnv server("CUPS_SERVER", daemon_->server());
  const auto run = PkexecRepair((bin_ / "fake-pkexec").string()).run("-a", 20'000);
  EXPECT_EQ(run.kind, RepairRun::Kind::kFinished);
  EXPECT_EQ(run.code, 0u);
  EXPECT_FALSE(read_file(bin_ / "restarts").empty());
  EXPECT_EQ(printer_health(spooler, "Otra").jobs_count, 1);
}

TEST_F(PkexecRepairTest, RefusalsFailuresAndTimeoutsAreToldApart) {
  write_script(bin_ / "dismissed", "exit 126\n");
  write_script(bin_ / "unauthorized", "exit 127\n");
  write_script(bin_ / "restart-fails", "exit 1\n");
  // Lets go of the test's output at once, so that nothing waits for it to finish.
  write_script(bin_ / "slow", "exec >/dev/null 2>&1\nsleep 5\n");
  const struct {
    std::string elevator;
    RepairRun::Kind kind;
    std::uint32_t code;
  } cases[] = {
      {(bin_ / "dismissed").string(), RepairRun::Kind::kRefused, 1223},
      {(bin_ / "unauthorized").string(), RepairRun::Kind::kRefused, 5},
      {(bin_ / "restart-fails").string(), RepairRun::Kind::kFinished, 1},
      {(bin_ / "no-such-program").string(), RepairRun::Kind::kRefused, 2},
      {(bin_ / "slow").string(), RepairRun::Kind::kFinished, 259},
  };
  for (const auto& c : cases) {
    const auto started = std::chrono::steady_clock::now();
    const auto run = PkexecRepair(c.elevator).run("Caja80", 300);
    EXPECT_EQ(run.kind, c.kind) << c.elevator;
    EXPECT_EQ(run.code, c.code) << c.elevator;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3)) << c.elevator;
  }
}

}  // namespace
}  // namespace quelmora
