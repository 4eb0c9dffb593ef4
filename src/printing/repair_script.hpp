// The Windows PowerShell script that repairs a printer with administrator rights, and the command
// line that runs it. The printer's name only ever appears inside string literals, escaped, so that
// no name can change what the script does or which printer it touches.
#pragma once

#include <string>
#include <string_view>

namespace quelmora {

// The text as a single-quoted PowerShell literal, quotes included.
std::string powershell_literal(std::string_view text);

// The text as a quoted WQL string literal, quotes included.
std::string wql_literal(std::string_view text);

// Restarts the spooler service, then cancels every job of the printer of exactly this name and
// resumes it (either may fail without stopping the script). Exits 0, or 1 on any other error.
std::string printer_repair_script(std::string_view printer_name);

// UTF-16LE, then standard Base64: what powershell.exe takes after -EncodedCommand.
std::string encode_powershell_command(std::string_view script);

// The parameters for powershell.exe that run the repair of this printer.
std::string printer_repair_parameters(std::string_view printer_name);

}  // namespace quelmora
