/*
 * Sends one payload as a RAW document of a single page to the printer found by its saved name. It
 * answers a text naming the printer, the bytes written and the job number. Each failure path ends
 * what was started, in reverse order, and closes the printer before throwing.
 */
#include "printing/raw_print.hpp"


#include "printing/print_failure.hpp"
#include "printing/printers.hpp"

namespace quelmora {

std::string print_raw(Spooler& spooler, const std::string& requested, std::span<const std::uint8_t> payload) {
  // An empty payload is refused before any printer is opened.
  if (payload.empty()) throw PrintFailure("No hay bytes para imprimir.");
  auto printer = open_printer_by_name(spooler, requested);
  const auto handle = printer.handle();

  const std::uint32_t job = spooler.start_doc(handle, kRawDocumentName, kRawDataType);
  // start_doc answers 0 when the document cannot be started; any other value is the job number
  // told in the reply.
  if (job == 0) {
    // Each failure path reads the error code first, because ending and closing are spooler calls
    // that clear it.
    const auto code = spooler.last_error();
    printer.close();
    throw PrintFailure("StartDocPrinter falló. Código Windows: " + std::to_string(code) +
                       ". Posible: la impresora no acepta datos RAW. Prueba marcar el driver como 'Generic / Text "
                       "Only' en Configuración.");
  }
  if (!spooler.start_page(handle)) {
    const auto code = spooler.last_error();
    spooler.end_doc(handle);
    printer.close();
    throw PrintFailure("StartPagePrinter falló. Código Windows: " + std::to_string(code));
  }
  const auto written = spooler.write(handle, payload);
  // A short write counts as a failure even when the call itself reports success.
  if (!written.ok || written.written < payload.size()) {
    const auto code = spooler.last_error();
    // Ended, not aborted: whatever the spooler already holds stays queued.
    spooler.end_page(handle);
    spooler.end_doc(handle);
    printer.close();
    throw PrintFailure("WritePrinter falló — escribió " + std::to_string(written.written) + "/" +
                       std::to_string(payload.size()) + " bytes. Código Windows: " + std::to_string(code));
  }
  spooler.end_page(handle);
  spooler.end_doc(handle);
  printer.close();

  // A saved "Caja" that opened as "Caja (Copia 2)" adds a note naming both.
  const std::string note = printer.matched() ? " (el nombre guardado '" + requested + "' no existía tal cual; usé '" +
                                                   printer.effective_name() + "')"
                                             : "";
  return "Impresión enviada a '" + printer.effective_name() + "'" + note + " — " + std::to_string(written.written) +
         " bytes (job " + std::to_string(job) + "). Si no salió papel, revisar la impresora física (papel, conexión, "
         "driver).";
}

}  // namespace quelmora
