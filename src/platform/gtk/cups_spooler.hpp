// The print spooler on Linux: CUPS, through libcups, translated into the spooler's Windows words.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/gtk/pkexec_repair.hpp"
#include "platform/spooler.hpp"

typedef struct _http_s http_t;

namespace quelmora {

// The status word for a CUPS printer-state, printer-is-accepting-jobs and printer-state-reasons.
std::uint32_t cups_status_word(int printer_state, bool accepting_jobs, const std::vector<std::string>& reasons);

// The Windows error code that stands for an IPP status.
std::uint32_t windows_code_for_ipp(int ipp_status);

class CupsSpooler : public Spooler {
 public:
  // `server`: a CUPS server ("/run/cups/cups.sock", "host:port"); empty means the system's choice
  // (CUPS_SERVER, client.conf, the local scheduler).
  explicit CupsSpooler(std::string server = "", PkexecRepair repair = PkexecRepair());
  ~CupsSpooler() override;
  CupsSpooler(const CupsSpooler&) = delete;
  CupsSpooler& operator=(const CupsSpooler&) = delete;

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
  struct Open {
    http_t* http = nullptr;
    std::string name;
    std::string document_name;
    int job = 0;
    bool document_started = false;
  };

  http_t* connect();
  Open* find(SpoolerHandle handle);
  // Reads one printer's attributes over `http`; false when CUPS refused (last_error_ is set).
  bool read_printer(http_t* http, const std::string& name, PrinterEntry& entry);
  // Every call starts with no error: a failure reports its own code, never an earlier call's.
  void begin_call() { last_error_ = 0; }
  bool failed(std::uint32_t code);

  std::string server_;
  PkexecRepair repair_;
  std::map<SpoolerHandle, Open> open_;
  SpoolerHandle next_handle_ = 1;
  std::uint32_t last_error_ = 0;
};

}  // namespace quelmora
