#include "printing/print_queue.hpp"

#include <gtest/gtest.h>

#include "platform/fake/scripted_spooler.hpp"
#include "printing/print_failure.hpp"

namespace quelmora {
namespace {

using Call = ScriptedSpooler::Call;
using Log = std::vector<std::string>;

std::string failure_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const PrintFailure& failure) {
    return failure.what();
  }
  return "(no failure)";
}

TEST(ClearPrintQueue, AnEmptyQueueWasAlreadyEmpty) {
  ScriptedSpooler spooler;
  spooler.add("Caja 80mm");
  EXPECT_EQ(clear_print_queue(spooler, "Caja 80mm"), "La cola de 'Caja 80mm' ya estaba vacía — no había nada pegado.");
  EXPECT_EQ(spooler.log, (Log{"open Caja 80mm", "enum_jobs -> none", "close"}));
}

TEST(ClearPrintQueue, DeletesEveryJobOfTheMatchedPrinter) {
  ScriptedSpooler spooler;
  auto& copy = spooler.add("Caja 80mm (Copia 1)");
  spooler.add_job(copy, 7, 300);
  spooler.add_job(copy, 9, 10);
  EXPECT_EQ(clear_print_queue(spooler, "Caja 80mm"), "Listo — se borraron 2 trabajos de la cola de 'Caja 80mm (Copia 1)'.");
  EXPECT_TRUE(copy.jobs.empty());
  EXPECT_EQ(spooler.log, (Log{"open Caja 80mm -> failed", "enum_printers", "open Caja 80mm (Copia 1)", "enum_jobs",
                              "delete 7", "delete 9", "close"}));
  spooler.add_job(copy, 11, 10);
  EXPECT_EQ(clear_print_queue(spooler, "Caja 80mm (Copia 1)"),
            "Listo — se borraron 1 trabajo de la cola de 'Caja 80mm (Copia 1)'.");
}

TEST(ClearPrintQueue, JobsThatWillNotGoAreCountedInASuccess) {
  ScriptedSpooler spooler;
  auto& caja = spooler.add("Caja 80mm");
  spooler.add_job(caja, 7, 300).deletable = false;
  EXPECT_EQ(clear_print_queue(spooler, "Caja 80mm"),
            "Se borraron 0 trabajos; 1 no se pudieron borrar (permisos de Windows). Si siguen pegados, reinicia el "
            "computador.");
  spooler.add_job(caja, 8, 30);
  spooler.add_job(caja, 9, 30);
  EXPECT_EQ(clear_print_queue(spooler, "Caja 80mm"),
            "Se borraron 2 trabajos; 1 no se pudieron borrar (permisos de Windows). Si siguen pegados, reinicia el "
            "computador.");
  EXPECT_EQ(spooler.open_handles(), 0);
}

TEST(ClearPrintQueue, AnUnreadableQueueOrAMissingPrinterFails) {
  ScriptedSpooler spooler;
  auto& caja = spooler.add("Caja 80mm");
  spooler.add_job(caja, 7, 300);
  spooler.failures[Call::kEnumJobs] = 5;
  EXPECT_EQ(failure_of([&] { clear_print_queue(spooler, "Caja 80mm"); }),
            "No pude leer la cola de impresión — código Windows: 5");
  EXPECT_EQ(spooler.open_handles(), 0);
  EXPECT_EQ(failure_of([&] { clear_print_queue(spooler, "Cocina"); }),
            "No encontré la impresora 'Cocina' en este computador. Instaladas: Caja 80mm. Revisa el nombre en "
            "Configuración → Impresión.");
}

}  // namespace
}  // namespace quelmora
