// The real host under a display, printing through the bridge to the test's own CUPS scheduler.
#include <gtest/gtest.h>

#include <string>

#include "cups_daemon.hpp"
#include "printing/byte_streams.hpp"
#include "window_harness.hpp"

namespace {

using namespace window_harness;
using quelmora::testing::CupsDaemon;

TEST_F(WindowTest, APagePrintsThroughTheBridgeToCups) {
  std::unique_ptr<CupsDaemon> cups;
  try {
    cups = std::make_unique<CupsDaemon>();
  } catch (const std::exception& error) {
    FAIL() << "the test's own CUPS scheduler did not start: " << error.what();
  }
  const auto device = cups->add_raw_queue("Caja80");
  cups->add_raw_queue("Térmica");

  PageServer service;
  service.page("/", page("", R"JS(
    const q = window.__QUELMORA__;
    const results = {};
    results.list = await outcome(q.invoke('list_printers', {}));
    results.test = await outcome(q.invoke('test_print', { printerName: 'Caja80' }));
    results.badByte = await outcome(q.invoke('print_raw_bytes', { printerName: 'Caja80', bytes: [27, 64, 256] }));
    results.raw = await outcome(q.invoke('print_raw_bytes', { printerName: 'caja80 (Copia 1)', bytes: [0, 255, 10, 13] }));
    const health = await outcome(q.invoke('printer_health', { printerName: 'Caja80' }));
    results.healthKeys = health.ok ? Object.keys(health.value) : health.error;
    results.health = health;
    results.resolve = await outcome(q.invoke('resolve_printer_name', { printerName: ' térmica ' }));
    await report('printing', results);
    await q.invoke('process_exit', { code: 0 });
  )JS"));

  HostRun host(QUELMORA_HOST_BINARY, {},
               {{"QUELMORA_SERVICE_ORIGIN", service.origin()}, {"CUPS_SERVER", cups->server()}}, home_);
  const auto code = host.wait(40s);
  ASSERT_TRUE(code.has_value()) << "the host did not exit; reports so far: " << service.reports().dump(2);
  EXPECT_EQ(*code, 0) << host.error_output();

  const auto results = service.reports()["printing"];
  EXPECT_EQ(results["list"], ok(json::array({"Caja80", "Térmica"})));
  ASSERT_EQ(results["test"]["ok"], true) << results.dump(2);
  EXPECT_TRUE(results["test"]["value"].get<std::string>().starts_with("Impresión enviada a 'Caja80' — 53 bytes (job "));
  EXPECT_EQ(results["badByte"],
            failed("invalid args `bytes` for command `print_raw_bytes`: invalid value: integer `256`, expected u8"));
  ASSERT_EQ(results["raw"]["ok"], true) << results.dump(2);
  EXPECT_TRUE(results["raw"]["value"].get<std::string>().starts_with(
      "Impresión enviada a 'Caja80' (el nombre guardado 'caja80 (Copia 1)' no existía tal cual; usé 'Caja80') — 4 "
      "bytes (job "));
  EXPECT_EQ(results["healthKeys"], json::array({"ok", "problem", "found", "effective_name", "work_offline",
                                                "status_labels", "jobs_count", "oldest_job_age_secs", "installed"}));
  EXPECT_EQ(results["health"]["value"]["ok"], true) << results["health"].dump();
  EXPECT_EQ(results["health"]["value"]["installed"], json::array({"Caja80", "Térmica"}));
  EXPECT_EQ(results["resolve"], ok("Térmica"));

  const auto page_bytes = quelmora::test_page();
  const std::string expected = std::string(page_bytes.begin(), page_bytes.end()) + std::string("\x00\xFF\x0A\x0D", 4);
  EXPECT_EQ(cups->wait_for_output(device, expected.size()), expected);
}

}  // namespace
