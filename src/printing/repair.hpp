// The advanced repair: the print service restarted with administrator rights, the printer's jobs
// cancelled and the printer resumed.
#pragma once

#include <cstdint>
#include <string>

#include "platform/spooler.hpp"

namespace quelmora {

// The repair blocks its caller, so it is given a bounded time.
inline constexpr std::uint32_t kRepairWaitMs = 30'000;

// The outcome for the shop. Throws PrintFailure when the repair was refused, did not start or
// ended badly.
std::string repair_printer_elevated(Spooler& spooler, const std::string& requested);

}  // namespace quelmora
