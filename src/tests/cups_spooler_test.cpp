// The printer commands against a real CUPS scheduler that the test starts for itself.
#include "platform/gtk/cups_spooler.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <thread>

#include "cups_daemon.hpp"
#include "printing/byte_streams.hpp"
#include "printing/health.hpp"
#include "printing/print_failure.hpp"
#include "printing/print_queue.hpp"
#include "printing/printers.hpp"
#include "printing/printing_commands.hpp"
#include "printing/raw_print.hpp"

namespace quelmora {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::CupsDaemon;

// Only a PrintFailure is caught; other exceptions propagate. "(no failure)" makes a missing
// failure show up in the comparison.
std::string failure_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const PrintFailure& failure) {
    return failure.what();
  }
  return "(no failure)";
}

std::string as_text(std::span<const std::uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

// One scheduler with the queues Caja80 and Térmica serves every test in the suite. A start failure
// is kept and reported by each test's SetUp rather than thrown. Tests that add queues remove them
// again, so the listing test still sees only those two.
class CupsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    try {
      daemon_ = new CupsDaemon();
      caja_ = daemon_->add_raw_queue("Caja80");
      termica_ = daemon_->add_raw_queue("Térmica");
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
  }

  // Built per test after SetUpTestSuite has run; when the scheduler did not start, the server is
  // empty and SetUp's assertion ends the test.
  CupsSpooler spooler_{daemon_ ? daemon_->server() : ""};

  static inline CupsDaemon* daemon_ = nullptr;
  static inline std::string start_failure_;
  static inline fs::path caja_;
  static inline fs::path termica_;
};

TEST_F(CupsTest, ListsTheQueues) {
  EXPECT_EQ(list_printers(spooler_), (std::vector<std::string>{"Caja80", "Térmica"}));
}

TEST_F(CupsTest, TheTestPageReachesTheDeviceExactly) {
  // The device file keeps bytes from earlier tests, so only what arrives past `before` is
  // compared.
  const std::size_t before = testing::read_file(caja_).size();
  const auto answer = print_raw(spooler_, "Caja80", test_page());
  // 53 is test_page's length.
  EXPECT_TRUE(answer.starts_with("Impresión enviada a 'Caja80' — 53 bytes (job ")) << answer;
  const std::string out = daemon_->wait_for_output(caja_, before + 53);
  EXPECT_EQ(out.substr(before), as_text(test_page()));
  EXPECT_EQ(spooler_.last_error(), 0u);
}

TEST_F(CupsTest, AnyBinaryPayloadArrivesUnchangedThroughTheCommand) {
  CommandTable commands;
  register_printing_commands(commands, spooler_);
  std::vector<int> payload;
  // Two full runs of 0–255 give 512 bytes; 70,000 seeded pseudo-random bytes follow, making the
  // 70512 in the expected answer.
  for (int round = 0; round < 2; ++round) {
    for (int value = 0; value < 256; ++value) payload.push_back(value);
  }
  std::mt19937 random(53);
  for (int i = 0; i < 70'000; ++i) payload.push_back(static_cast<int>(random() % 256));
  const std::string expected(payload.begin(), payload.end());

  const std::size_t before = testing::read_file(termica_).size();
  std::optional<Outcome> outcome;
  (*commands.find("print_raw_bytes"))({{"printerName", "Térmica"}, {"bytes", payload}},
                                      [&](Outcome o) { outcome = std::move(o); });
  // The check runs right after the call, so the command must deliver its answer before the call
  // returns.
  ASSERT_TRUE(outcome && std::holds_alternative<nlohmann::ordered_json>(*outcome))
      << std::get<CommandError>(*outcome).message;
  EXPECT_TRUE(std::get<nlohmann::ordered_json>(*outcome).get<std::string>().starts_with(
      "Impresión enviada a 'Térmica' — 70512 bytes (job "));
  EXPECT_EQ(daemon_->wait_for_output(termica_, before + expected.size()).substr(before), expected);
}

TEST_F(CupsTest, ASavedNameThatIsNoQueueIsMatched) {
  const std::size_t before = testing::read_file(caja_).size();
  // A name with a leading space, different case and an appended "(Copia 1)" still resolves to
  // Caja80; 170 is test_label's length.
  const auto answer = print_raw(spooler_, " CAJA80 (Copia 1)", test_label());
  EXPECT_NE(answer.find("(el nombre guardado ' CAJA80 (Copia 1)' no existía tal cual; usé 'Caja80') — 170 bytes"),
            std::string::npos)
      << answer;
  // The saved name's failed open is not what the calls after it report.
  EXPECT_EQ(spooler_.last_error(), 0u);
  EXPECT_EQ(daemon_->wait_for_output(caja_, before + 170).substr(before), as_text(test_label()));
  EXPECT_EQ(failure_of([&] { print_raw(spooler_, "Cocina", test_page()); }),
            "No encontré la impresora 'Cocina' en este computador. Instaladas: Caja80, Térmica. Revisa el nombre en "
            "Configuración → Impresión.");
}

TEST_F(CupsTest, AStoppedQueueShowsItsLabelAndItsJobsUntilCleared) {
  // The queue is disabled, so both jobs stay queued and can be counted and cleared.
  daemon_->run_tool("lpadmin", {"-p", "Pausada", "-v", "socket://127.0.0.1:9", "-E"});
  daemon_->run_tool("cupsdisable", {"Pausada"});
  print_raw(spooler_, "Pausada", test_page());
  print_raw(spooler_, "Pausada", test_label());

  const auto report = printer_health(spooler_, "Pausada");
  EXPECT_FALSE(report.ok);
  EXPECT_EQ(report.problem, "La impresora reporta: cola en pausa.");
  EXPECT_EQ(report.status_labels, std::vector<std::string>{"cola en pausa"});
  EXPECT_EQ(report.effective_name, "Pausada");
  EXPECT_EQ(report.jobs_count, 2);
  ASSERT_TRUE(report.oldest_job_age_secs.has_value());
  EXPECT_GE(*report.oldest_job_age_secs, 0);
  EXPECT_LT(*report.oldest_job_age_secs, 60);

  // A second clear finds nothing and returns the empty-queue message.
  EXPECT_EQ(clear_print_queue(spooler_, "Pausada"), "Listo — se borraron 2 trabajos de la cola de 'Pausada'.");
  EXPECT_EQ(printer_health(spooler_, "Pausada").jobs_count, 0);
  EXPECT_EQ(clear_print_queue(spooler_, "Pausada"), "La cola de 'Pausada' ya estaba vacía — no había nada pegado.");

  daemon_->run_tool("cupsenable", {"Pausada"});
  const auto resumed = printer_health(spooler_, "Pausada");
  EXPECT_TRUE(resumed.ok) << resumed.problem.value_or("");
  // Lists all three queues while Pausada exists; it is deleted next so later tests see only the
  // two base queues.
  EXPECT_EQ(resumed.installed, (std::vector<std::string>{"Caja80", "Pausada", "Térmica"}));
  daemon_->run_tool("lpadmin", {"-x", "Pausada"});
}

TEST_F(CupsTest, AQueueRefusingJobsIsNotAvailableAndRefusesTheDocument) {
  daemon_->run_tool("lpadmin", {"-p", "Rechaza", "-v", "socket://127.0.0.1:9", "-E"});
  // A rejecting queue still exists but refuses jobs, so health reports it unavailable and printing
  // fails when the document starts.
  daemon_->run_tool("cupsreject", {"Rechaza"});
  EXPECT_EQ(printer_health(spooler_, "Rechaza").problem, "La impresora reporta: no disponible.");
  EXPECT_EQ(failure_of([&] { print_raw(spooler_, "Rechaza", test_page()); }),
            "StartDocPrinter falló. Código Windows: 21. Posible: la impresora no acepta datos RAW. Prueba marcar el "
            "driver como 'Generic / Text Only' en Configuración.");
  daemon_->run_tool("lpadmin", {"-x", "Rechaza"});
}

TEST_F(CupsTest, NoSchedulerMeansTheListingFails) {
  // No scheduler listens on this path, so listing fails.
  CupsSpooler nowhere((daemon_->folder() / "no-such.sock").string());
  EXPECT_EQ(failure_of([&] { list_printers(nowhere); }), "EnumPrinters falló — código de error Windows: 1722");
  // An unknown name on the working spooler is reported as missing, not as a listing failure.
  EXPECT_EQ(printer_health(spooler_, "Cocina").problem,
            "La impresora configurada ('Cocina') no aparece en este computador. Puede estar desenchufada o cambiada "
            "de puerto USB.");
}

TEST(CupsStatusWord, EveryMappedConditionHasItsBit) {
  namespace s = printer_status;
  // Each row maps state, accepting and reasons to the expected status bits. "none" and unmapped
  // reasons add nothing, and "media-empty-error" sets two bits.
  const struct {
    int state;
    bool accepting;
    std::vector<std::string> reasons;
    std::uint32_t status;
  } cases[] = {
      {3, true, {"none"}, 0},
      {4, true, {}, 0},
      {5, true, {"paused"}, s::kPaused},
      {3, false, {}, s::kNotAvailable},
      {3, true, {"offline-report"}, s::kOffline},
      {3, true, {"media-empty-error"}, s::kPaperOut | s::kError},
      {3, true, {"media-needed-warning"}, s::kPaperOut},
      {3, true, {"media-jam"}, s::kPaperJam},
      {3, true, {"cover-open-report", "door-open"}, s::kDoorOpen},
      {3, true, {"toner-empty-warning", "marker-supply-empty"}, s::kUserIntervention},
      {3, true, {"other-error"}, s::kError},
      {3, true, {"connecting-to-device", "cups-waiting-for-job-completed"}, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cups_status_word(c.state, c.accepting, c.reasons), c.status) << ::testing::PrintToString(c.reasons);
  }
}

}  // namespace
}  // namespace quelmora
