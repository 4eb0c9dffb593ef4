// Emptying a printer's queue of the jobs that block it.
#pragma once

#include <string>

#include "platform/spooler.hpp"

namespace quelmora {

// What was deleted, as a text for the shop; jobs that could not be deleted are told there too.
// Throws PrintFailure when the printer cannot be opened or its queue cannot be read.
std::string clear_print_queue(Spooler& spooler, const std::string& requested);

}  // namespace quelmora
