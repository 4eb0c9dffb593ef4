/*
 * Builds a printer's health report. It finds the saved name among the installed printers, opens
 * it, reads its attribute and status words and its job queue, then picks one problem text. If no
 * installed name fits, or the printer will not open, the report ends early with only `problem` set
 * and `ok` false. A failed read of the printer's data throws PrintFailure after the handle is
 * closed.
 */
#include "printing/health.hpp"

#include <utility>

#include "printing/job_ages.hpp"
#include "printing/print_failure.hpp"
#include "printing/printer_names.hpp"
#include "printing/printers.hpp"

namespace quelmora {
namespace {

struct StatusLabel {
  std::uint32_t flag;
  const char* label;
};

// The order of this table is the order of the labels in the report: a status with both the
// paper-out and offline bits reads "sin conexión, sin papel".
constexpr StatusLabel kStatusLabels[] = {
    {printer_status::kOffline, "sin conexión"},
    {printer_status::kError, "en error"},
    {printer_status::kPaperOut, "sin papel"},
    {printer_status::kPaperJam, "papel atascado"},
    {printer_status::kDoorOpen, "tapa abierta"},
    {printer_status::kPaused, "cola en pausa"},
    {printer_status::kNotAvailable, "no disponible"},
    {printer_status::kUserIntervention, "requiere atención"},
};

std::string joined(const std::vector<std::string>& labels) {
  std::string text;
  for (const auto& label : labels) {
    if (!text.empty()) text += ", ";
    text += label;
  }
  return text;
}

// Only the first condition that holds is told: offline mode comes before status labels, and status
// labels come before a stuck queue. A report with none of them has no problem.
std::optional<std::string> choose_problem(const HealthReport& report) {
  if (report.work_offline) {
    return "Windows tiene la impresora en modo 'Usar sin conexión' — nada va a salir en papel hasta destrabarla.";
  }
  if (!report.status_labels.empty()) return "La impresora reporta: " + joined(report.status_labels) + ".";
  // The queue counts as stuck only when some job has a known age of at least kStuckJobSecs. For 2
  // jobs with the oldest at 150 s, this gives "Hay 2 trabajos pegados … ~2 min", since the minutes
  // are truncated.
  if (report.jobs_count > 0 && report.oldest_job_age_secs && *report.oldest_job_age_secs >= kStuckJobSecs) {
    const std::string s = report.jobs_count == 1 ? "" : "s";
    return "Hay " + std::to_string(report.jobs_count) + " trabajo" + s + " pegado" + s + " en la cola hace ~" +
           std::to_string(*report.oldest_job_age_secs / 60) + " min — la impresora no está recibiendo.";
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::string> status_labels(std::uint32_t status) {
  std::vector<std::string> labels;
  for (const auto& [flag, label] : kStatusLabels) {
    if (status & flag) labels.emplace_back(label);
  }
  return labels;
}

HealthReport printer_health(Spooler& spooler, const std::string& requested) {
  HealthReport report;
  report.installed = list_printers(spooler);
  const auto effective = match_printer_name(requested, report.installed);
  if (!effective) {
    report.problem = "La impresora configurada ('" + requested +
                     "') no aparece en este computador. Puede estar desenchufada o cambiada de puerto USB.";
    return report;
  }
  report.found = true;
  report.effective_name = *effective;

  const auto handle = spooler.open_printer(*effective);
  if (!handle) {
    report.problem = "La impresora '" + *effective + "' figura instalada pero Windows no la puede abrir (código " +
                     std::to_string(spooler.last_error()) + ").";
    return report;
  }
  // The handle is wrapped at once, so the destructor closes it if anything below throws.
  OpenedPrinter printer(spooler, *handle, *effective, false);

  const auto read = spooler.get_printer(*handle);
  if (read.kind == PrinterRead::Kind::kNoData) {
    printer.close();
    throw PrintFailure("GetPrinter no devolvió datos de la impresora.");
  }
  if (read.kind == PrinterRead::Kind::kFailed) {
    // The code is read before close(), because closing is another spooler call and it clears the
    // stored error first.
    const auto code = spooler.last_error();
    printer.close();
    throw PrintFailure("GetPrinter falló — código Windows: " + std::to_string(code));
  }
  report.work_offline = (read.printer.attributes & printer_attribute::kWorkOffline) != 0;
  report.status_labels = status_labels(read.printer.status);

  // A queue that cannot be read counts as empty here: the report is still worth having.
  const auto jobs = spooler.enum_jobs(*handle);
  if (jobs.kind == JobsRead::Kind::kListed) {
    report.jobs_count = static_cast<std::int64_t>(jobs.jobs.size());
    report.oldest_job_age_secs = oldest_job_age_secs(jobs.jobs, spooler.now_file_time());
  }
  printer.close();

  report.problem = choose_problem(report);
  // `ok` is true exactly when no problem was chosen.
  report.ok = !report.problem.has_value();
  return report;
}

}  // namespace quelmora
