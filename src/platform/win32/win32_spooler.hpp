// The print spooler on Windows: winspool through its Unicode functions, and the advanced repair
// through an elevated Windows PowerShell.
#pragma once

#include <optional>
#include <string>

#include "platform/spooler.hpp"

namespace quelmora {

class Win32Spooler : public Spooler {
 public:
  std::optional<std::vector<PrinterEntry>> enum_printers() override;
  std::optional<SpoolerHandle> open_printer(const std::string& name) override;
  std::uint32_t start_doc(SpoolerHandle printer, const std::string& document_name,
                          const std::string& data_type) override;
  bool start_page(SpoolerHandle printer) override;
  WriteResult write(SpoolerHandle printer, std::span<const std::uint8_t> bytes) override;
  bool end_page(SpoolerHandle printer) override;
  bool end_doc(SpoolerHandle printer) override;
  bool close_printer(SpoolerHandle printer) override;
  PrinterRead get_printer(SpoolerHandle printer) override;
  JobsRead enum_jobs(SpoolerHandle printer) override;
  bool delete_job(SpoolerHandle printer, std::uint32_t job_id) override;
  std::uint32_t last_error() const override { return last_error_; }
  std::uint64_t now_file_time() override;
  RepairRun run_elevated_repair(const std::string& printer_name, std::uint32_t wait_ms) override;

 private:
  // Windows PowerShell in the system folder, by its full path: a bare name would be looked up
  // along the search path, where a program of that name planted in any of its folders would run
  // with the administrator rights the user grants. Nothing when the folder cannot be read.
  std::optional<std::wstring> system_powershell();
  // Clears the thread's error code and ours before a winspool call: a call that fails without
  // setting one must not report what an earlier call left there.
  void begin_call();
  // Keeps the thread's error code of the call that just failed, before anything else can change it.
  bool failed();

  std::uint32_t last_error_ = 0;
};

}  // namespace quelmora
