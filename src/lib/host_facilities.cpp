/*
 * Registers the version, process and link-opening commands as immediate commands and vets
 * addresses before they leave the window. The restart and link-opening bodies turn a platform
 * std::runtime_error into a CommandFailure with a user-facing prefix. Anything else they throw
 * becomes the generic unexpected failure through the command table.
 */
#include "lib/host_facilities.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <stdexcept>

#include "lib/args.hpp"
#include "lib/identity.hpp"

namespace quelmora {

bool openable_address(std::string_view address) {
  static constexpr std::array<std::string_view, 4> kPrefixes{"mailto:", "tel:", "http://", "https://"};
  const auto colon = address.find(':');
  // An address without a colon has no scheme and is refused.
  if (colon == std::string_view::npos) return false;
  std::string lowered(address.substr(0, std::min(address.size(), colon + 3)));
  std::ranges::transform(lowered, lowered.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const bool allowed_scheme =
      std::ranges::any_of(kPrefixes, [&](std::string_view prefix) { return lowered.starts_with(prefix); });
  // Control characters never belong in an address and could confuse the system's handler.
  const bool clean = std::ranges::none_of(address, [](unsigned char c) { return c < 0x20 || c == 0x7f; });
  return allowed_scheme && clean;
}

void register_app_queries(CommandTable& commands) {
  commands.add_immediate("app_version", [](const nlohmann::json&) { return nlohmann::json(kIdentity.version); });
}

void register_process_control(CommandTable& commands, ProcessControl& process) {
  commands.add_immediate("process_exit", [&process](const nlohmann::json& args) {
    process.exit(Args("process_exit", args).int32("code"));
    return nlohmann::json(nullptr);
  });
  commands.add_immediate("process_restart", [&process](const nlohmann::json&) {
    try {
      process.restart();
    } catch (const std::runtime_error& error) {
      throw CommandFailure(std::string("No se pudo reiniciar Quelmora: ") + error.what());
    }
    return nlohmann::json(nullptr);
  });
}

void register_link_opening(CommandTable& commands, UrlOpener& opener) {
  commands.add_immediate("open_url", [&opener](const nlohmann::json& args) {
    const auto address = Args("open_url", args).text("url");
    // Checked before the opener is reached, so a refused address never leaves the window.
    if (!openable_address(address)) {
      throw CommandFailure("Solo se pueden abrir direcciones mailto:, tel:, http:// o https://.");
    }
    try {
      opener.open(address);
    } catch (const std::runtime_error& error) {
      throw CommandFailure(std::string("No se pudo abrir la dirección: ") + error.what());
    }
    return nlohmann::json(nullptr);
  });
}

}  // namespace quelmora
