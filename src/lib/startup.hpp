// Start-up of the host: the constant application context, the host facilities in their order, the
// native-command table, then the window "main".
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "lib/asset_hash.hpp"
#include "lib/bridge.hpp"
#include "lib/bridge_scripts.hpp"
#include "lib/capability.hpp"
#include "lib/command_table.hpp"
#include "lib/host_facilities.hpp"
#include "lib/identity.hpp"
#include "lib/local_scheme.hpp"
#include "lib/origin_access.hpp"
#include "lib/task_pool.hpp"
#include "platform/process_control.hpp"
#include "platform/save_dialog.hpp"
#include "platform/spooler.hpp"
#include "platform/url_opener.hpp"
#include "platform/window.hpp"

namespace quelmora {

struct StartOptions {
  std::string service_origin;
  bool embedded = false;  // open the embedded copy on the local scheme instead of the service origin
};

// Reads the command line and the environment. `environment` answers a variable's value or nothing.
// Throws std::invalid_argument for an unknown argument.
StartOptions read_start_options(const std::vector<std::string>& arguments,
                                const std::function<std::optional<std::string>(const char*)>& environment,
                                std::string_view built_in_origin);

struct Seams {
  SaveDialog& save_dialog;
  UrlOpener& url_opener;
  ProcessControl& process;
  WindowBackend& window;
  Spooler& spooler;
};

struct BuildSettings {
  std::string error_ingest_hosts;
  std::string update_public_key;
};

class Host {
 public:
  Host(const StartOptions& options, const BuildSettings& settings, const AssetTable& assets, Seams seams);

  // Opens the window and runs until it closes; answers the exit code.
  int run();

  const std::vector<std::string>& facilities() const { return facilities_; }
  const CommandTable& commands() const { return commands_; }
  const UpdateSettings& update_settings() const { return updates_; }
  const std::string& start_address() const { return start_address_; }
  const std::string& content_security_policy() const { return csp_; }
  const BridgeScripts& scripts() const { return scripts_; }

 private:
  // The application context: constant for the life of the process.
  const Identity& identity_;
  const WindowSettings& window_settings_;
  OriginAccess access_;
  const Capability& capability_;
  BridgeScripts scripts_;
  std::string csp_;
  LocalScheme local_scheme_;
  std::string start_address_;

  Seams seams_;
  UpdateSettings updates_;
  std::vector<std::string> facilities_;
  CommandTable commands_;
  TaskPool pool_;
  Bridge bridge_;
};

// The one thing the host ever writes: why it could not run. Answers the exit code.
int report_fatal(std::ostream& out, std::string_view description);

// Throws std::runtime_error with the engine's description when the web view runtime is absent.
void require_webview_runtime(bool present);

}  // namespace quelmora
