// The host's end of the bridge: every call from a page arrives here with the address of the frame
// that made it, as the relay read it in its own script world, where page scripts cannot reach.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "lib/capability.hpp"
#include "lib/command_table.hpp"
#include "lib/origin_access.hpp"

namespace quelmora {

class Bridge {
 public:
  Bridge(const CommandTable& commands, const OriginAccess& access, const Capability& capability)
      : commands_(commands), access_(access), capability_(capability) {}

  // A relay message: {"url": frame address, "command": name, "args": named arguments}.
  void handle_message(std::string_view message, Reply reply) const;

  void dispatch(std::string_view page_address, std::string_view command, const nlohmann::json& args,
                Reply reply) const;

 private:
  const CommandTable& commands_;
  const OriginAccess& access_;
  const Capability& capability_;
};

std::string not_allowed_text(std::string_view command);
std::string not_found_text(std::string_view command);

}  // namespace quelmora
