/*
 * Opens the saved printer, falling back to name matching, lists its queue and deletes each job,
 * then answers the counts as a text for the shop. An empty queue returns early. A queue that
 * cannot be read throws after the printer is closed.
 */
#include "printing/print_queue.hpp"

#include "printing/print_failure.hpp"
#include "printing/printers.hpp"

namespace quelmora {

std::string clear_print_queue(Spooler& spooler, const std::string& requested) {
  auto printer = open_printer_by_name(spooler, requested);
  const auto jobs = spooler.enum_jobs(printer.handle());
  if (jobs.kind == JobsRead::Kind::kNone) {
    printer.close();
    return "La cola de '" + printer.effective_name() + "' ya estaba vacía — no había nada pegado.";
  }
  if (jobs.kind == JobsRead::Kind::kFailed) {
    const auto code = spooler.last_error();
    printer.close();
    throw PrintFailure("No pude leer la cola de impresión — código Windows: " + std::to_string(code));
  }
  // A failed delete does not stop the loop: every listed job is tried and counted as deleted or
  // failed.
  int deleted = 0;
  int failed = 0;
  for (const auto& job : jobs.jobs) {
    if (spooler.delete_job(printer.handle(), job.id)) {
      ++deleted;
    } else {
      ++failed;
    }
  }
  printer.close();

  // The plural follows the deleted count only: 1 deleted and 2 failed reads "Se borraron 1
  // trabajo; 2 no se pudieron borrar…".
  const std::string s = deleted == 1 ? "" : "s";
  if (failed > 0) {
    return "Se borraron " + std::to_string(deleted) + " trabajo" + s + "; " + std::to_string(failed) +
           " no se pudieron borrar (permisos de Windows). Si siguen pegados, reinicia el computador.";
  }
  return "Listo — se borraron " + std::to_string(deleted) + " trabajo" + s + " de la cola de '" +
         printer.effective_name() + "'.";
}

}  // namespace quelmora
