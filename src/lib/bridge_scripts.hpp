// The scripts the host injects into pages, and their hashes for the pages' script-src.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quelmora {

// The message handler's name and the isolated script world it lives in. Page scripts run in
// another world and never see the handler.
inline constexpr std::string_view kBridgeHandlerName = "quelmora";
inline constexpr std::string_view kBridgeWorldName = "quelmora-bridge";

struct BridgeScripts {
  // Every frame of every page, page world, before the page's own scripts: the bridge object
  // `window.__QUELMORA__` and the link-click handler.
  std::string page;
  // The bridge world of frames whose address the allow-list admits: carries calls to the handler.
  std::string relay;
  // Address patterns for the relay's allow-list. The engine matches hosts but not ports, so the
  // relay checks the exact origin itself and the host checks it again on every call.
  std::vector<std::string> relay_allow_list;

  // "'sha256-…'" of each injected script, in injection order.
  std::vector<std::string> hashes() const;
};

BridgeScripts make_bridge_scripts(std::string_view service_origin);

// "'sha256-<base64>'" of a script's text, as a content-security policy names it.
std::string csp_hash(std::string_view script);

}  // namespace quelmora
