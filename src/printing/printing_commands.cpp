/*
 * Registers the printer commands in the command table. Each handler decodes its JSON arguments,
 * calls the printing functions with the shared spooler and turns a PrintFailure into a
 * CommandFailure with the same text. Most commands take only "printerName" and share one wrapper;
 * raw printing also decodes "bytes". The spooler is captured by reference, so it must outlive the
 * handlers.
 */
#include "printing/printing_commands.hpp"

#include "lib/args.hpp"
#include "printing/byte_streams.hpp"
#include "printing/print_failure.hpp"
#include "printing/print_queue.hpp"
#include "printing/printers.hpp"
#include "printing/raw_print.hpp"
#include "printing/repair.hpp"

namespace quelmora {
namespace {

using nlohmann::ordered_json;

// A command taking only the printer's name.
void add_named(CommandTable& commands, const char* name,
               std::function<ordered_json(const std::string& printer_name)> body) {
  // The command name serves both as the table key and as the name in Args' argument errors.
  // Arguments are decoded outside the try, so their errors pass through unchanged; only
  // PrintFailure is translated.
  commands.add_immediate(name, [name, body = std::move(body)](const nlohmann::json& args) -> ordered_json {
    const std::string printer_name = Args(name, args).text("printerName");
    try {
      return body(printer_name);
    } catch (const PrintFailure& failure) {
      throw CommandFailure(failure.what());
    }
  });
}

template <class T>
ordered_json optional_json(const std::optional<T>& value) {
  // An empty optional becomes JSON null rather than a missing key, so every field of the report is
  // present.
  return value ? ordered_json(*value) : ordered_json(nullptr);
}

}  // namespace

ordered_json health_report_json(const HealthReport& report) {
  // ordered_json keeps insertion order, so the keys reach the page in the order they are set
  // below.
  ordered_json out = ordered_json::object();
  out["ok"] = report.ok;
  out["problem"] = optional_json(report.problem);
  out["found"] = report.found;
  out["effective_name"] = optional_json(report.effective_name);
  out["work_offline"] = report.work_offline;
  out["status_labels"] = report.status_labels;
  out["jobs_count"] = report.jobs_count;
  out["oldest_job_age_secs"] = optional_json(report.oldest_job_age_secs);
  out["installed"] = report.installed;
  return out;
}

void register_printing_commands(CommandTable& commands, Spooler& spooler) {
  commands.add_immediate("list_printers", [&spooler](const nlohmann::json&) -> ordered_json {
    try {
      return list_printers(spooler);
    } catch (const PrintFailure& failure) {
      throw CommandFailure(failure.what());
    }
  });

  commands.add_immediate("print_raw_bytes", [&spooler](const nlohmann::json& args) -> ordered_json {
    // Both arguments are checked before the spooler is touched.
    const Args decoded("print_raw_bytes", args);
    const std::string printer_name = decoded.text("printerName");
    const std::vector<std::uint8_t> bytes = decoded.bytes("bytes");
    try {
      return print_raw(spooler, printer_name, bytes);
    } catch (const PrintFailure& failure) {
      throw CommandFailure(failure.what());
    }
  });

  // The test print, the test label and the ZPL switch reuse print_raw with the fixed streams, so
  // they get the same name matching and failure texts.
  add_named(commands, "test_print", [&spooler](const std::string& name) { return print_raw(spooler, name, test_page()); });
  add_named(commands, "resolve_printer_name",
            [&spooler](const std::string& name) { return resolve_printer_name(spooler, name); });
  add_named(commands, "printer_health",
            [&spooler](const std::string& name) { return health_report_json(printer_health(spooler, name)); });
  add_named(commands, "clear_print_queue",
            [&spooler](const std::string& name) { return clear_print_queue(spooler, name); });
  add_named(commands, "repair_printer_elevated",
            [&spooler](const std::string& name) { return repair_printer_elevated(spooler, name); });
  add_named(commands, "test_label_print",
            [&spooler](const std::string& name) { return print_raw(spooler, name, test_label()); });
  add_named(commands, "normalize_printer_zpl", [&spooler](const std::string& name) {
    // The prefix is added only on success; a failed send throws before it is built.
    return "Impresora puesta en modo ZPL. " + print_raw(spooler, name, zpl_language_switch());
  });
}

}  // namespace quelmora
