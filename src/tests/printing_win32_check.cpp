// The printer commands built for Windows. Without arguments it checks the shared logic against the
// scriptable spooler. Through the real winspool functions (under wine, on a CUPS queue),
// `--print-to NAME` prints the test page and then every byte value 0-255 twice to that printer,
// `--health NAME` writes the printer's report and clears its queue, and `--repair NAME` runs the
// elevated repair and writes its answer. Exits non-zero on a fault.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/fake/scripted_spooler.hpp"
#include "platform/win32/wide.hpp"
#include "platform/win32/win32_spooler.hpp"
#include "printing/byte_streams.hpp"
#include "printing/health.hpp"
#include "printing/print_failure.hpp"
#include "printing/print_queue.hpp"
#include "printing/printer_names.hpp"
#include "printing/printers.hpp"
#include "printing/raw_print.hpp"
#include "printing/repair.hpp"
#include "printing/repair_script.hpp"

namespace {

int failures = 0;

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "FAILED: %s\n", what);
    ++failures;
  }
}

std::vector<std::uint8_t> every_byte_twice() {
  std::vector<std::uint8_t> bytes;
  for (int round = 0; round < 2; ++round) {
    for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<std::uint8_t>(value));
  }
  return bytes;
}

void check_shared_logic() {
  using namespace quelmora;
  check(normalize_printer_name("  TÉRMICA  Ñandú (Copia 2)") == "térmica ñandú", "normalizing an accented name");
  check(match_printer_name("Caja 80", {"Caja 80C", "Caja 80 (Copia 2)"}) == std::optional<std::string>("Caja 80 (Copia 2)"),
        "matching a copy");

  ScriptedSpooler spooler;
  auto& copy = spooler.add("Térmica (Copia 1)");
  const auto answer = print_raw(spooler, "Térmica", test_page());
  check(answer.find("usé 'Térmica (Copia 1)') — 53 bytes (job 41)") != std::string::npos, "a matched raw print");
  check(copy.printed.size() == 53 && spooler.open_handles() == 0, "the printed bytes and closed handles");

  spooler.add_job(copy, 3, 125);
  spooler.add_job(copy, 4, 10);
  spooler.add_job(copy, 5, 3);
  const auto report = printer_health(spooler, "Térmica (Copia 1)");
  check(report.problem == std::optional<std::string>(
                              "Hay 3 trabajos pegados en la cola hace ~2 min — la impresora no está recibiendo."),
        "a stuck queue");

  const std::string parameters = printer_repair_parameters("O'Higgins");
  check(parameters.rfind("-NoProfile -NonInteractive -WindowStyle Hidden -ExecutionPolicy Bypass -EncodedCommand ", 0) == 0,
        "the repair's parameters");
}

// Each winspool call starts from a clear error code: after a failed open, the next call that
// works reports no error, not the open's.
void check_error_codes() {
  using namespace quelmora;
  Win32Spooler spooler;
  SetLastError(ERROR_ACCESS_DENIED);  // what some earlier, unrelated call left on this thread
  check(!spooler.open_printer("Quelmora: no existe"), "opening a printer that does not exist");
  check(spooler.last_error() == ERROR_INVALID_PRINTER_NAME, "the failed open's own code");
  check(spooler.enum_printers().has_value(), "listing the printers");
  check(spooler.last_error() == 0, "a listing that worked reports no error");
}

int print_to(const std::string& name) {
  using namespace quelmora;
  Win32Spooler spooler;
  try {
    const auto installed = list_printers(spooler);
    std::printf("installed: %s\n", installed_text(installed).c_str());
    bool listed = false;
    for (const auto& printer : installed) listed = listed || printer == name;
    check(listed, "the printer is listed");
    std::printf("%s\n", print_raw(spooler, name, test_page()).c_str());
    std::printf("%s\n", print_raw(spooler, name, every_byte_twice()).c_str());
  } catch (const PrintFailure& failure) {
    std::fprintf(stderr, "FAILED: %s\n", failure.what());
    ++failures;
  }
  return failures == 0 ? 0 : 1;
}

int repair(const std::string& name) {
  using namespace quelmora;
  Win32Spooler spooler;
  try {
    std::printf("%s\n", repair_printer_elevated(spooler, name).c_str());
  } catch (const PrintFailure& failure) {
    std::fprintf(stderr, "FAILED: %s\n", failure.what());
    return 1;
  }
  return 0;
}

int report_health(const std::string& name) {
  using namespace quelmora;
  Win32Spooler spooler;
  try {
    const auto report = printer_health(spooler, name);
    std::printf("found=%d labels=%zu jobs=%lld problem=%s\n", report.found, report.status_labels.size(),
                static_cast<long long>(report.jobs_count), report.problem.value_or("-").c_str());
    std::printf("%s\n", clear_print_queue(spooler, name).c_str());
  } catch (const PrintFailure& failure) {
    std::fprintf(stderr, "FAILED: %s\n", failure.what());
    return 1;
  }
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // The console shows the confirmations in UTF-8.
  SetConsoleOutputCP(CP_UTF8);
  if (argc == 3 && std::wstring(argv[1]) == L"--print-to") return print_to(quelmora::from_wide(argv[2]));
  if (argc == 3 && std::wstring(argv[1]) == L"--health") return report_health(quelmora::from_wide(argv[2]));
  if (argc == 3 && std::wstring(argv[1]) == L"--repair") return repair(quelmora::from_wide(argv[2]));

  check_shared_logic();
  check_error_codes();
  std::printf(failures == 0 ? "win32 printing: all checks passed\n" : "win32 printing: %d checks failed\n", failures);
  return failures == 0 ? 0 : 1;
}
