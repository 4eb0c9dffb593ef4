/*
 * Runs the elevated printer repair and turns its outcome into one message for the shop. The
 * requested name is first matched against the installed printers, so the repair targets the
 * spelling the spooler lists. The spooler's run result is then split into refused, started but not
 * waited for, and finished. Every failing branch throws PrintFailure with Spanish text ready to
 * show.
 */
#include "printing/repair.hpp"

#include "printing/print_failure.hpp"
#include "printing/printer_names.hpp"
#include "printing/printers.hpp"

namespace quelmora {

std::string repair_printer_elevated(Spooler& spooler, const std::string& requested) {
  std::vector<std::string> installed;
  try {
    installed = list_printers(spooler);
  } catch (const PrintFailure&) {
    // The repair restarts the spooler anyway; a spooler that cannot list is a reason to run it.
  }
  // With no match, including when listing failed and installed is empty, the name is passed on
  // exactly as requested.
  const std::string effective = match_printer_name(requested, installed).value_or(requested);

  const auto run = spooler.run_elevated_repair(effective, kRepairWaitMs);
  switch (run.kind) {
    case RepairRun::Kind::kRefused:
      // A cancelled consent prompt gets its own message; any other refusal puts its code into the
      // text below.
      if (run.code == windows_error::kCancelled) {
        throw PrintFailure(
            "Cancelaste el permiso de Windows, así que la reparación avanzada no se hizo. Si el problema sigue, "
            "reinicia el computador.");
      }
      throw PrintFailure("No pude iniciar la reparación con permisos de administrador (código " +
                         std::to_string(run.code) +
                         "). Este computador puede no tener cuenta de administrador — reinícialo para lograr el mismo "
                         "efecto.");
    case RepairRun::Kind::kStartedUnwatched:
      return "Reparación avanzada de '" + effective + "' iniciada. Prueba de nuevo con 'Imprimir prueba'.";
    case RepairRun::Kind::kFinished:
      break;
  }
  // Reached only for kFinished; any non-zero code counts as a failed repair.
  if (run.code != 0) {
    throw PrintFailure("La reparación con permisos corrió pero terminó con código " + std::to_string(run.code) +
                       ". Si el problema sigue, reinicia el computador.");
  }
  return "Reparación completa: reinicié el servicio de impresión de Windows y reactivé '" + effective +
         "'. Prueba de nuevo con 'Imprimir prueba'.";
}

}  // namespace quelmora
