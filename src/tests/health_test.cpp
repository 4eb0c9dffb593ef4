/*
 * Tests printer_health and its helpers against a ScriptedSpooler. The reported problem is chosen
 * in a fixed order: work-offline first, then the status labels, then a queue stuck for 60 s or
 * more. A configured name is matched to an installed one. Some spooler failures become reports,
 * while a failed printer listing or printer read throws PrintFailure. The tests also cover the
 * JSON field order and the conversion of job submission times to ages. The scripted spooler
 * records its calls in log and counts open handles, so the tests can check that each opened
 * printer is closed again, even when a call throws.
 */
#include "printing/health.hpp"

#include <gtest/gtest.h>

#include "platform/fake/scripted_spooler.hpp"
#include "printing/job_ages.hpp"
#include "printing/print_failure.hpp"
#include "printing/printing_commands.hpp"

namespace quelmora {
namespace {

using Call = ScriptedSpooler::Call;
namespace status = printer_status;

// Runs action and returns the PrintFailure message, or "(no failure)" if it returns normally.
// Other exceptions pass through and fail the test.
std::string failure_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const PrintFailure& failure) {
    return failure.what();
  }
  return "(no failure)";
}

// Labels come out in one fixed order whatever bits are set. All bits set gives the eight labels,
// and kPaused|kPaperOut gives "sin papel" before "cola en pausa". Bits 0x4 and 0x200 have no
// label, so they produce an empty list.
TEST(StatusLabels, FollowTheFixedOrderWhateverTheBits) {
  EXPECT_EQ(status_labels(0), std::vector<std::string>{});
  EXPECT_EQ(status_labels(0xFFFFFFFF),
            (std::vector<std::string>{"sin conexión", "en error", "sin papel", "papel atascado", "tapa abierta",
                                      "cola en pausa", "no disponible", "requiere atención"}));
  EXPECT_EQ(status_labels(status::kPaused | status::kPaperOut), (std::vector<std::string>{"sin papel", "cola en pausa"}));
  EXPECT_EQ(status_labels(0x4 | 0x200), std::vector<std::string>{});  // bits without a label
}

// One row of the stuck-queue table: a description, the age in seconds of each job to add, the
// expected problem text (empty means ok) and the expected oldest age.
struct JobsCase {
  const char* what;
  std::vector<std::int64_t> ages;
  std::optional<std::string> problem;
  std::optional<std::int64_t> oldest;
};

// 59 s is not stuck, while exactly 60 s is. The message counts every job in the queue, not only
// the stuck ones, and shows the oldest age in whole minutes: 125 s gives ~2 min and 61 s gives ~1
// min. It uses the singular for one job. A negative age, meaning a job from the future, has no
// age, yet it is still counted in jobs_count.
TEST(PrinterHealth, JobsCountAsStuckFromSixtySecondsOn) {
  const std::vector<JobsCase> cases = {
      {"three jobs, the oldest 59 s", {59, 10, 3}, std::nullopt, 59},
      {"three jobs, the oldest 125 s", {30, 125, 3},
       "Hay 3 trabajos pegados en la cola hace ~2 min — la impresora no está recibiendo.", 125},
      {"one job of 61 s", {61}, "Hay 1 trabajo pegado en la cola hace ~1 min — la impresora no está recibiendo.", 61},
      {"one job of exactly 60 s", {60}, "Hay 1 trabajo pegado en la cola hace ~1 min — la impresora no está recibiendo.",
       60},
      {"no jobs", {}, std::nullopt, std::nullopt},
      {"a job from the future has no age", {-30}, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    ScriptedSpooler spooler;
    auto& caja = spooler.add("Caja 80mm");
    // Job ids start at 7 and increase, so every job in a case has its own id.
    std::uint32_t id = 7;
    for (const auto age : c.ages) spooler.add_job(caja, id++, age);
    const auto report = printer_health(spooler, "Caja 80mm");
    EXPECT_EQ(report.problem, c.problem) << c.what;
    EXPECT_EQ(report.ok, !c.problem.has_value()) << c.what;
    EXPECT_EQ(report.jobs_count, static_cast<std::int64_t>(c.ages.size())) << c.what;
    EXPECT_EQ(report.oldest_job_age_secs, c.oldest) << c.what;
    // Every printer handle opened while building the report must be closed again.
    EXPECT_EQ(spooler.open_handles(), 0) << c.what;
  }
}

// The work-offline attribute outranks both the paper-out label and a job stuck for 300 s. The
// labels and job figures are still filled in, even though they do not decide the problem.
TEST(PrinterHealth, WorkOfflineOutranksTheStatusLabels) {
  ScriptedSpooler spooler;
  auto& caja = spooler.add("Caja 80mm", status::kPaperOut, printer_attribute::kWorkOffline);
  spooler.add_job(caja, 3, 300);
  const auto report = printer_health(spooler, "Caja 80mm");
  EXPECT_EQ(report, (HealthReport{
                        .ok = false,
                        .problem = "Windows tiene la impresora en modo 'Usar sin conexión' — nada va a salir en papel "
                                   "hasta destrabarla.",
                        .found = true,
                        .effective_name = "Caja 80mm",
                        .work_offline = true,
                        .status_labels = {"sin papel"},
                        .jobs_count = 1,
                        .oldest_job_age_secs = 300,
                        .installed = {"Caja 80mm"},
                    }));
}

// Status labels outrank a stuck queue. They are joined with ", " and end with a full stop.
TEST(PrinterHealth, StatusLabelsOutrankAStuckQueue) {
  ScriptedSpooler spooler;
  auto& caja = spooler.add("Caja 80mm", status::kOffline | status::kDoorOpen);
  spooler.add_job(caja, 3, 300);
  EXPECT_EQ(printer_health(spooler, "Caja 80mm").problem, "La impresora reporta: sin conexión, tapa abierta.");
}

// The configured name differs from the installed one in letter case and lacks the " (Copia 1)"
// suffix, yet it is still found. effective_name is the installed name, and installed keeps the
// spooler's enumeration order. The log shows the call sequence: list, open the matched name, read
// the printer, list its jobs, close.
TEST(PrinterHealth, ANameFoundOnlyByMatchingReportsTheInstalledName) {
  ScriptedSpooler spooler;
  spooler.add("Etiquetas");
  spooler.add("Caja 80mm (Copia 1)");
  const auto report = printer_health(spooler, "caja 80mm");
  EXPECT_TRUE(report.ok);
  EXPECT_TRUE(report.found);
  EXPECT_EQ(report.effective_name, "Caja 80mm (Copia 1)");
  EXPECT_EQ(report.installed, (std::vector<std::string>{"Etiquetas", "Caja 80mm (Copia 1)"}));
  EXPECT_EQ(spooler.log, (std::vector<std::string>{"enum_printers", "open Caja 80mm (Copia 1)", "get_printer",
                                                   "enum_jobs -> none", "close"}));
}

// A missing printer is reported, not thrown. found is false and there is no effective name. An
// installed printer that fails to open (code 5) is reported as found, with the code in the text.
TEST(PrinterHealth, APrinterNotFoundOrNotOpeningIsAReportNotAFailure) {
  ScriptedSpooler spooler;
  spooler.add("Etiquetas");
  EXPECT_EQ(printer_health(spooler, "Caja 80mm"),
            (HealthReport{.ok = false,
                          .problem = "La impresora configurada ('Caja 80mm') no aparece en este computador. Puede estar "
                                     "desenchufada o cambiada de puerto USB.",
                          .found = false,
                          .effective_name = std::nullopt,
                          .work_offline = false,
                          .status_labels = {},
                          .jobs_count = 0,
                          .oldest_job_age_secs = std::nullopt,
                          .installed = {"Etiquetas"}}));
  spooler.add("Caja 80mm").open_error = 5;
  EXPECT_EQ(printer_health(spooler, "Caja 80mm"),
            (HealthReport{.ok = false,
                          .problem = "La impresora 'Caja 80mm' figura instalada pero Windows no la puede abrir (código 5).",
                          .found = true,
                          .effective_name = "Caja 80mm",
                          .work_offline = false,
                          .status_labels = {},
                          .jobs_count = 0,
                          .oldest_job_age_secs = std::nullopt,
                          .installed = {"Etiquetas", "Caja 80mm"}}));
}

// Failures of EnumPrinters or GetPrinter, and a GetPrinter that returns no data, throw with the
// Windows code where there is one. open_handles returning 0 afterwards shows the handle is closed
// on the throwing path too. failures is cleared between cases so only one call fails at a time.
TEST(PrinterHealth, OnlyAFailedListingOrPrinterReadFailsTheCommand) {
  ScriptedSpooler spooler;
  spooler.add("Caja 80mm");
  spooler.failures[Call::kEnumPrinters] = 1722;
  EXPECT_EQ(failure_of([&] { printer_health(spooler, "Caja 80mm"); }), "EnumPrinters falló — código de error Windows: 1722");
  spooler.failures.clear();

  spooler.failures[Call::kGetPrinter] = 122;
  EXPECT_EQ(failure_of([&] { printer_health(spooler, "Caja 80mm"); }), "GetPrinter falló — código Windows: 122");
  EXPECT_EQ(spooler.open_handles(), 0);
  spooler.failures.clear();

  spooler.no_data.insert(Call::kGetPrinter);
  EXPECT_EQ(failure_of([&] { printer_health(spooler, "Caja 80mm"); }), "GetPrinter no devolvió datos de la impresora.");
  EXPECT_EQ(spooler.open_handles(), 0);
}

// A failed job listing is not a failure: the report is ok, with zero jobs and no age, even though
// a 300 s job was added.
TEST(PrinterHealth, AnUnreadableQueueCountsAsEmpty) {
  ScriptedSpooler spooler;
  auto& caja = spooler.add("Caja 80mm");
  spooler.add_job(caja, 3, 300);
  spooler.failures[Call::kEnumJobs] = 5;
  const auto report = printer_health(spooler, "Caja 80mm");
  EXPECT_TRUE(report.ok);
  EXPECT_EQ(report.jobs_count, 0);
  EXPECT_EQ(report.oldest_job_age_secs, std::nullopt);
}

// health_report_json writes the fields in the order of HealthReport and turns absent values into
// null.
TEST(PrinterHealth, TheReportReachesThePageWithItsFieldsInOrder) {
  ScriptedSpooler spooler;
  auto& caja = spooler.add("Caja 80mm", status::kPaperOut);
  spooler.add_job(caja, 3, 125);
  EXPECT_EQ(health_report_json(printer_health(spooler, "Caja 80mm")).dump(),
            R"({"ok":false,"problem":"La impresora reporta: sin papel.","found":true,"effective_name":"Caja 80mm",)"
            R"("work_offline":false,"status_labels":["sin papel"],"jobs_count":1,"oldest_job_age_secs":125,)"
            R"("installed":["Caja 80mm"]})");
  // With no printers left, "Caja" is not found and installed is an empty array.
  spooler.printers.clear();
  EXPECT_EQ(health_report_json(printer_health(spooler, "Caja")).dump(),
            R"({"ok":false,"problem":"La impresora configurada ('Caja') no aparece en este computador. Puede estar )"
            R"(desenchufada o cambiada de puerto USB.","found":false,"effective_name":null,"work_offline":false,)"
            R"("status_labels":[],"jobs_count":0,"oldest_job_age_secs":null,"installed":[]})");
}

// to_file_time counts 100-ns ticks from 1601-01-01, so that day gives 0. 1970-01-01 gives
// 11,644,473,600 s × 10^7. Impossible dates give nullopt: Feb 29 in 2023, month 13, hour 24 and
// year 1600. oldest_job_age_secs skips jobs whose time is not a date and gives nullopt when none
// are left.
TEST(JobAges, SubmissionTimesThatAreNotDatesHaveNoAge) {
  const std::uint64_t now = *to_file_time({.year = 2024, .month = 3, .day = 1, .hour = 0, .minute = 0, .second = 5});
  EXPECT_EQ(*to_file_time({.year = 1601, .month = 1, .day = 1}), 0u);
  EXPECT_EQ(*to_file_time({.year = 1970, .month = 1, .day = 1}), 116'444'736'000'000'000ULL);
  // 2024 is a leap year: the last second of February is 6 s before now.
  const SpoolerTime leap_day{.year = 2024, .month = 2, .day = 29, .hour = 23, .minute = 59, .second = 59};
  EXPECT_EQ(oldest_job_age_secs({{1, leap_day}}, now), 6);
  EXPECT_EQ(to_file_time({.year = 2023, .month = 2, .day = 29}), std::nullopt);
  EXPECT_EQ(to_file_time({.year = 2024, .month = 13, .day = 1}), std::nullopt);
  EXPECT_EQ(to_file_time({.year = 2024, .month = 1, .day = 1, .hour = 24}), std::nullopt);
  EXPECT_EQ(to_file_time({.year = 1600, .month = 12, .day = 31}), std::nullopt);
  const SpoolerTime not_a_date{.year = 2024, .month = 0, .day = 1};
  // The job with month 0 is skipped, so the leap-day job alone still gives 6 s.
  EXPECT_EQ(oldest_job_age_secs({{1, not_a_date}, {2, leap_day}}, now), 6);
  EXPECT_EQ(oldest_job_age_secs({{1, not_a_date}}, now), std::nullopt);
}

}  // namespace
}  // namespace quelmora
