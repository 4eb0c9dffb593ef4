/*
 * A command is granted when any of the printing, saving or facility lists holds its exact name;
 * the name and window fields play no part.
 */
#include "lib/capability.hpp"

#include <algorithm>

namespace quelmora {

bool Capability::grants(std::string_view command) const {
  const auto in = [command](const auto& list) { return std::ranges::find(list, command) != list.end(); };
  return in(kPrintingCommands) || in(kSavingCommands) || in(kFacilityCommands);
}

}  // namespace quelmora
