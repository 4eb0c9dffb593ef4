// Handing bytes to a printer as one raw job: the spooler passes them on untouched.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/spooler.hpp"

namespace quelmora {

inline constexpr const char* kRawDocumentName = "Quelmora Ticket";
inline constexpr const char* kRawDataType = "RAW";

// The confirmation for the shop. Throws PrintFailure with the text of what went wrong.
std::string print_raw(Spooler& spooler, const std::string& requested, std::span<const std::uint8_t> payload);

}  // namespace quelmora
