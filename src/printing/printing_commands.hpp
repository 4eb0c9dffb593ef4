// The printer commands of the host: listing, raw printing, test page and label, name resolution,
// health, queue clearing, repair and the switch to ZPL.
#pragma once

#include <nlohmann/json.hpp>

#include "lib/command_table.hpp"
#include "platform/spooler.hpp"
#include "printing/health.hpp"

namespace quelmora {

// They run on the caller's thread, one at a time in the order the page sent them.
void register_printing_commands(CommandTable& commands, Spooler& spooler);

// The report as the page receives it, its fields in their documented order.
nlohmann::ordered_json health_report_json(const HealthReport& report);

}  // namespace quelmora
