// The printer commands built for Windows, run under wine: first their own checks, then listing,
// printing and reading a printer through wine's winspool, on a queue of the test's own CUPS scheduler.
#include <gtest/gtest.h>

#include <string>

#include "cups_daemon.hpp"
#include "printing/byte_streams.hpp"

namespace {

using quelmora::testing::CupsDaemon;
using quelmora::testing::run_program;

std::vector<std::string> wine_environment(const std::string& cups_server) {
  return {"WINEPREFIX=" QUELMORA_WINE_PREFIX, "WINEDEBUG=-all", "CUPS_SERVER=" + cups_server};
}

TEST(PrintingUnderWine, TheWindowsBuildPassesItsOwnChecks) {
  const auto run = run_program({QUELMORA_WINE, QUELMORA_PRINTING_CHECK},
                               {"WINEPREFIX=" QUELMORA_WINE_PREFIX, "WINEDEBUG=-all"});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("win32 printing: all checks passed"), std::string::npos) << run.output;
}

TEST(PrintingUnderWine, WinspoolListsAndPrintsToACupsQueue) {
  std::unique_ptr<CupsDaemon> cups;
  try {
    cups = std::make_unique<CupsDaemon>();
  } catch (const std::exception& error) {
    FAIL() << "the test's own CUPS scheduler did not start: " << error.what();
  }
  const auto device = cups->add_raw_queue("CajaWine");
  cups->add_raw_queue("Térmica");

  const auto run = run_program({QUELMORA_WINE, QUELMORA_PRINTING_CHECK, "--print-to", "CajaWine"},
                               wine_environment(cups->server()));
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("installed: CajaWine, Térmica"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Impresión enviada a 'CajaWine' — 53 bytes"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Impresión enviada a 'CajaWine' — 512 bytes"), std::string::npos) << run.output;

  const auto page = quelmora::test_page();
  std::string expected(page.begin(), page.end());
  for (int round = 0; round < 2; ++round) {
    for (int value = 0; value < 256; ++value) expected.push_back(static_cast<char>(value));
  }
  EXPECT_EQ(cups->wait_for_output(device, expected.size()), expected);

  // Wine's winspool reads the printer and its queue without error, but reports neither CUPS's
  // printer state nor the jobs CUPS holds: a stopped queue looks idle and empty there.
  cups->run_tool("cupsdisable", {"CajaWine"});
  const auto health = run_program({QUELMORA_WINE, QUELMORA_PRINTING_CHECK, "--health", "CajaWine"},
                                  wine_environment(cups->server()));
  EXPECT_EQ(health.exit_code, 0) << health.output;
  EXPECT_NE(health.output.find("found=1 labels=0 jobs=0 problem=-"), std::string::npos) << health.output;
  EXPECT_NE(health.output.find("La cola de 'CajaWine' ya estaba vacía"), std::string::npos) << health.output;
}

}  // namespace
