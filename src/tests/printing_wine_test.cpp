// The printer commands built for Windows, run under wine: first their own checks, then listing,
// printing and reading a printer through wine's winspool, on a queue of the test's own CUPS scheduler.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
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

// The repair asks for administrator rights, so the program it starts must be the system's own
// Windows PowerShell even when a folder early on the search path holds another powershell.exe.
TEST(PrintingUnderWine, TheRepairStartsPowerShellFromTheSystemFolderNotFromTheSearchPath) {
  namespace fs = std::filesystem;
  const fs::path prefix = QUELMORA_WINE_PREFIX;
  const fs::path system32 = prefix / "drive_c" / "windows" / "system32";
  if (!fs::exists(system32)) run_program({QUELMORA_WINE, QUELMORA_PRINTING_CHECK}, {"WINEPREFIX=" QUELMORA_WINE_PREFIX});
  ASSERT_TRUE(fs::exists(system32)) << "the wine prefix was not made";

  const fs::path folder = fs::temp_directory_path() / ("quelmora-repair-path-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "planted");
  fs::copy_file(QUELMORA_FAKE_POWERSHELL, folder / "planted" / "powershell.exe");
  // The stand-in takes the place of wine's own powershell.exe for this test only.
  const fs::path system_powershell = system32 / "WindowsPowerShell" / "v1.0" / "powershell.exe";
  const fs::path wine_own = folder / "wine-powershell.exe";
  fs::create_directories(system_powershell.parent_path());
  if (fs::exists(system_powershell)) fs::copy_file(system_powershell, wine_own);
  fs::copy_file(QUELMORA_FAKE_POWERSHELL, system_powershell, fs::copy_options::overwrite_existing);

  const auto windows_path = [](const fs::path& path) {
    std::string text = "Z:" + path.string();
    for (char& c : text) c = c == '/' ? '\\' : c;
    return text;
  };
  const auto run = run_program({QUELMORA_WINE, QUELMORA_PRINTING_CHECK, "--repair", "Caja"},
                               {"WINEPREFIX=" QUELMORA_WINE_PREFIX, "WINEDEBUG=-all",
                                "WINEPATH=" + windows_path(folder / "planted"),
                                "QUELMORA_REPAIR_LOG=" + windows_path(folder / "started.txt")});
  const std::string started = quelmora::testing::read_file(folder / "started.txt");
  if (fs::exists(wine_own)) {
    fs::copy_file(wine_own, system_powershell, fs::copy_options::overwrite_existing);
  } else {
    fs::remove(system_powershell);
  }
  fs::remove_all(folder);

  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("Reparación completa: reinicié el servicio de impresión de Windows y reactivé 'Caja'."),
            std::string::npos)
      << run.output;
  // One start, of the program in the system folder, with the repair's own switches.
  ASSERT_EQ(std::count(started.begin(), started.end(), '\n'), 1) << started;
  std::string program = started.substr(0, started.find('|'));
  for (char& c : program) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(program, "c:\\windows\\system32\\windowspowershell\\v1.0\\powershell.exe") << started;
  EXPECT_NE(started.find("-NoProfile -NonInteractive -WindowStyle Hidden -ExecutionPolicy Bypass -EncodedCommand "),
            std::string::npos)
      << started;
}

}  // namespace
