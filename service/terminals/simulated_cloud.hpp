#pragma once

// The providers' clouds as this stand-in simulates them: nothing leaves the machine, and the same
// request always gets the same answer. A connected account shows a fixed pair of terminals, and
// a key is refused when it cannot be a real one (shorter than 16 characters, or with characters
// other than letters, digits, "-" and "_"): the mistakes of a key copied in part.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminals/cloud_providers.hpp"

namespace quelmora::service {

struct CloudTerminal {
  std::string id;  // Mercado Pago's terminal id, TUU's serial number
  std::string label;
};

// What a connected account lists. Transbank lists nothing: its terminals are typed by serial.
std::vector<CloudTerminal> simulated_terminals(CloudProvider provider);

// Why the provider's cloud refuses `key`, in Spanish, or nothing when it takes it. The text never
// repeats the key.
std::optional<std::string> refused_key_reason(CloudProvider provider, std::string_view key);

}  // namespace quelmora::service
