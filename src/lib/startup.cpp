/*
 * Turns the command line and environment into StartOptions, then builds the Host: its fixed
 * context, the bridge scripts and the content security policy over them, the start address, and a
 * command table filled facility by facility. run() hands the window backend references to members
 * built here, so the Host must outlive the window's loop. report_fatal and require_webview_runtime
 * cover the paths where the host cannot start.
 */
#include "lib/startup.hpp"

#include <stdexcept>

#include "lib/csp.hpp"
#include "printing/printing_commands.hpp"
#include "saving/save_command.hpp"

namespace quelmora {

StartOptions read_start_options(const std::vector<std::string>& arguments,
                                const std::function<std::optional<std::string>(const char*)>& environment,
                                std::string_view built_in_origin) {
  // The built-in origin is the default; a variable that is set but empty is ignored, so it cannot
  // blank the origin.
  StartOptions options{.service_origin = std::string(built_in_origin), .embedded = false};
  if (auto origin = environment("QUELMORA_SERVICE_ORIGIN"); origin && !origin->empty()) {
    options.service_origin = std::move(*origin);
  }
  // Only "--embedded" is accepted, any number of times; an empty argument list leaves the
  // defaults.
  for (const auto& argument : arguments) {
    if (argument == "--embedded") {
      options.embedded = true;
    } else {
      throw std::invalid_argument("unknown argument: " + argument);
    }
  }
  return options;
}

// Members are built in their declaration order in the header, not in this list's order: scripts_
// needs access_, csp_ needs scripts_, local_scheme_ needs csp_, and bridge_ needs commands_,
// access_ and capability_, so reordering the header's members would read unbuilt objects.
Host::Host(const StartOptions& options, const BuildSettings& settings, const AssetTable& assets, Seams seams)
    : identity_(kIdentity),
      window_settings_(kMainWindow),
      access_(options.service_origin),
      capability_(kDefaultCapability),
      scripts_(make_bridge_scripts(access_.service_origin())),
      csp_(quelmora::content_security_policy(access_.service_origin(), settings.error_ingest_hosts, scripts_.hashes())),
      local_scheme_(assets, csp_),
      start_address_(options.embedded ? std::string(kLocalStartAddress) : access_.service_origin() + "/"),
      seams_(seams),
      pool_(4),
      bridge_(commands_, access_, capability_) {
  // The version query belongs to the host itself; the facilities follow in their fixed order.
  register_app_queries(commands_);
  facilities_.push_back("app");

  updates_ = UpdateSettings{.feed_address = access_.service_origin() + "/updates/latest.json",
                            .public_key = settings.update_public_key};
  facilities_.push_back("updates");

  register_process_control(commands_, seams_.process);
  facilities_.push_back("process");

  register_link_opening(commands_, seams_.url_opener);
  facilities_.push_back("opener");

  // The native dialogs serve the host's own commands; pages get no dialog of their own.
  facilities_.push_back("dialog");

  // The save command runs its work on pool_, which has four workers. pool_ is declared after
  // commands_ and before bridge_, so on destruction it finishes its queued tasks while the command
  // table still exists.
  register_save_command(commands_, seams_.save_dialog, pool_);
  register_printing_commands(commands_, seams_.spooler);
}

int Host::run() {
  const WindowLaunch launch{
      .settings = window_settings_,
      .address = start_address_,
      .scripts = scripts_,
      .bridge = bridge_,
      .local_scheme = local_scheme_,
  };
  return seams_.window.run(launch);
}

int report_fatal(std::ostream& out, std::string_view description) {
  // std::endl flushes, so the line is written even if the process ends right after.
  out << "error while running quelmora desktop: " << description << std::endl;
  return 1;
}

void require_webview_runtime(bool present) {
  if (!present) throw std::runtime_error("Could not find the webview runtime, make sure it is installed");
}

}  // namespace quelmora
