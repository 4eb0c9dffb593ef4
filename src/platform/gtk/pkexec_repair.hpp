// The advanced printer repair on Linux: a fixed shell script, run as the administrator through
// pkexec, that restarts the print service, cancels the printer's jobs and resumes the printer. The
// printer's name reaches the script as its first argument, never as part of its text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/spooler.hpp"

namespace quelmora {

// The script, for `sh -c`; "$1" is the printer's name.
const char* cups_repair_script();

class PkexecRepair {
 public:
  // `elevator` runs the rest of its arguments as the administrator; tests give a stand-in.
  explicit PkexecRepair(std::string elevator = "pkexec") : elevator_(std::move(elevator)) {}

  // The program and its arguments for this printer.
  std::vector<std::string> command_line(const std::string& printer_name) const;

  // Waits at most `wait_ms`; a run still going on then is left to finish on its own.
  RepairRun run(const std::string& printer_name, std::uint32_t wait_ms) const;

 private:
  std::string elevator_;
};

}  // namespace quelmora
