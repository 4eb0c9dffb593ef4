// Host facilities reachable through the bridge: the version query, opening an address outside the
// window, ending and restarting the process. The update facility holds its settings here; its
// commands arrive with the updater.
#pragma once

#include <string>
#include <string_view>

#include "lib/command_table.hpp"
#include "platform/process_control.hpp"
#include "platform/url_opener.hpp"

namespace quelmora {

struct UpdateSettings {
  std::string feed_address;  // the service origin followed by "/updates/latest.json"
  std::string public_key;    // minisign public key; empty when this build has none
};

void register_app_queries(CommandTable& commands);
void register_process_control(CommandTable& commands, ProcessControl& process);
void register_link_opening(CommandTable& commands, UrlOpener& opener);

// Only "mailto:", "tel:", "http://" and "https://" addresses leave the window.
bool openable_address(std::string_view address);

}  // namespace quelmora
