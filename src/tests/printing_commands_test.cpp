#include "printing/printing_commands.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "platform/fake/scripted_spooler.hpp"

namespace quelmora {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

class PrintingCommandsTest : public ::testing::Test {
 protected:
  PrintingCommandsTest() { register_printing_commands(commands_, spooler_); }

  Outcome call(const std::string& command, const json& args) {
    std::optional<Outcome> outcome;
    const Handler* handler = commands_.find(command);
    EXPECT_NE(handler, nullptr) << command;
    if (handler == nullptr) return CommandError{"(no such command)"};
    (*handler)(args, [&](Outcome o) { outcome = std::move(o); });
    EXPECT_TRUE(outcome.has_value()) << command << " never answered";
    return outcome.value_or(CommandError{"(no answer)"});
  }

  static Outcome failed(std::string text) { return CommandError{std::move(text)}; }

  CommandTable commands_;
  ScriptedSpooler spooler_;
};

TEST_F(PrintingCommandsTest, NineCommandsAreRegistered) {
  EXPECT_EQ(commands_.names(),
            (std::vector<std::string>{"clear_print_queue", "list_printers", "normalize_printer_zpl", "print_raw_bytes",
                                      "printer_health", "repair_printer_elevated", "resolve_printer_name",
                                      "test_label_print", "test_print"}));
}

TEST_F(PrintingCommandsTest, ArgumentsAreDecodedStrictlyBeforeTheSpoolerIsTouched) {
  spooler_.add("Caja");
  EXPECT_EQ(call("print_raw_bytes", {{"printerName", "Caja"}, {"bytes", {27, 64, 256}}}),
            failed("invalid args `bytes` for command `print_raw_bytes`: invalid value: integer `256`, expected u8"));
  EXPECT_EQ(call("print_raw_bytes", {{"printerName", "Caja"}}),
            failed("command print_raw_bytes missing required key bytes"));
  EXPECT_EQ(call("print_raw_bytes", {{"bytes", {1}}}), failed("command print_raw_bytes missing required key printerName"));
  EXPECT_EQ(call("print_raw_bytes", {{"printerName", "Caja"}, {"bytes", "G0A="}}),
            failed("invalid args `bytes` for command `print_raw_bytes`: invalid type: string \"G0A=\", expected a sequence"));
  for (const char* command : {"test_print", "resolve_printer_name", "printer_health", "clear_print_queue",
                              "repair_printer_elevated", "test_label_print", "normalize_printer_zpl"}) {
    EXPECT_EQ(call(command, json::object()), failed(std::string("command ") + command + " missing required key printerName"));
    EXPECT_EQ(call(command, {{"printerName", 80}}),
              failed(std::string("invalid args `printerName` for command `") + command +
                     "`: invalid type: integer `80`, expected a string"));
  }
  EXPECT_TRUE(spooler_.log.empty());
}

TEST_F(PrintingCommandsTest, PrintsWhatTheyAreGiven) {
  auto& caja = spooler_.add("Caja 80mm");
  EXPECT_EQ(call("list_printers", json::object()), Outcome(ordered_json::array({"Caja 80mm"})));
  const auto printed = call("print_raw_bytes", {{"printerName", "Caja 80mm"}, {"bytes", {0, 255, 10}}});
  ASSERT_TRUE(std::holds_alternative<ordered_json>(printed));
  EXPECT_TRUE(std::get<ordered_json>(printed).get<std::string>().starts_with("Impresión enviada a 'Caja 80mm' — 3 bytes"));
  EXPECT_EQ(caja.printed, (std::vector<std::uint8_t>{0, 255, 10}));
  EXPECT_EQ(call("print_raw_bytes", {{"printerName", "Caja 80mm"}, {"bytes", json::array()}}),
            failed("No hay bytes para imprimir."));
}

TEST_F(PrintingCommandsTest, TestPageTestLabelAndZplSwitchGoToTheMatchedPrinter) {
  auto& label = spooler_.add("ZDesigner GK888t (Copia 1)");
  const auto zpl = call("normalize_printer_zpl", {{"printerName", "ZDesigner GK888t"}});
  ASSERT_TRUE(std::holds_alternative<ordered_json>(zpl));
  EXPECT_EQ(std::get<ordered_json>(zpl).get<std::string>(),
            "Impresora puesta en modo ZPL. Impresión enviada a 'ZDesigner GK888t (Copia 1)' (el nombre guardado "
            "'ZDesigner GK888t' no existía tal cual; usé 'ZDesigner GK888t (Copia 1)') — 38 bytes (job 41). Si no salió "
            "papel, revisar la impresora física (papel, conexión, driver).");
  EXPECT_NE(std::get<ordered_json>(call("test_label_print", {{"printerName", "ZDesigner GK888t (Copia 1)"}}))
                .get<std::string>()
                .find("— 170 bytes (job 42)"),
            std::string::npos);
  EXPECT_NE(std::get<ordered_json>(call("test_print", {{"printerName", "ZDesigner GK888t (Copia 1)"}}))
                .get<std::string>()
                .find("— 53 bytes (job 43)"),
            std::string::npos);
  EXPECT_EQ(label.printed.size(), 38u + 170u + 53u);
  EXPECT_EQ(call("normalize_printer_zpl", {{"printerName", "Cocina"}}),
            failed("No encontré la impresora 'Cocina' en este computador. Instaladas: ZDesigner GK888t (Copia 1). "
                   "Revisa el nombre en Configuración → Impresión."));
  EXPECT_EQ(label.printed.size(), 38u + 170u + 53u);
}

TEST_F(PrintingCommandsTest, HealthQueueRepairAndResolveAnswerThroughTheTable) {
  auto& caja = spooler_.add("Caja 80mm", printer_status::kPaused);
  spooler_.add_job(caja, 5, 90);
  const auto health = call("printer_health", {{"printerName", "Caja 80mm"}});
  ASSERT_TRUE(std::holds_alternative<ordered_json>(health));
  std::vector<std::string> keys;
  for (const auto& [key, value] : std::get<ordered_json>(health).items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"ok", "problem", "found", "effective_name", "work_offline", "status_labels",
                                            "jobs_count", "oldest_job_age_secs", "installed"}));
  EXPECT_EQ(std::get<ordered_json>(health)["problem"], "La impresora reporta: cola en pausa.");
  EXPECT_EQ(call("clear_print_queue", {{"printerName", "Caja 80mm"}}),
            Outcome(ordered_json("Listo — se borraron 1 trabajo de la cola de 'Caja 80mm'.")));
  EXPECT_EQ(call("resolve_printer_name", {{"printerName", " caja 80MM"}}), Outcome(ordered_json("Caja 80mm")));
  spooler_.repair_outcome = {RepairRun::Kind::kRefused, 1223};
  EXPECT_EQ(call("repair_printer_elevated", {{"printerName", "Caja 80mm"}}),
            failed("Cancelaste el permiso de Windows, así que la reparación avanzada no se hizo. Si el problema sigue, "
                   "reinicia el computador."));
  EXPECT_EQ(spooler_.open_handles(), 0);
}

}  // namespace
}  // namespace quelmora
