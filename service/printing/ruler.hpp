#pragma once

#include <string>

#include "printing/ticket_settings.hpp"

namespace quelmora::service::printing {

// A test strip for choosing the paper's columns: numbered rows up to 64 columns and one bar per
// usual width. A row that breaks onto a second line is wider than the paper.
std::string ticket_width_ruler_bytes(const TicketSettings& settings);

}  // namespace quelmora::service::printing
