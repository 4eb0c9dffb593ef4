#include "platform/gtk/desktop_main.hpp"

#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>

#include "lib/startup.hpp"
#include "platform/gtk/cups_spooler.hpp"
#include "platform/gtk/gtk_process_control.hpp"
#include "platform/gtk/gtk_save_dialog.hpp"
#include "platform/gtk/gtk_url_opener.hpp"
#include "quelmora/settings.hpp"

namespace quelmora {
namespace {

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace

int run_desktop(int argc, char** argv, const AssetTable& assets, const DesktopReplacements& replacements) {
  try {
    require_webview_runtime(std::filesystem::exists(settings::kWebProcessPath));
    g_set_prgname("quelmora");
    g_set_application_name("Quelmora");
    if (!gtk_init_check(&argc, &argv)) {
      throw std::runtime_error("cannot open the display: no graphical session is available");
    }
    // gtk_init_check has taken its own options out of argv.
    std::vector<std::string> arguments(argv + 1, argv + argc);
    const auto options = read_start_options(arguments, environment, settings::kServiceOrigin);

    GtkProcessControl process(arguments);
    GtkWindowBackend window(process, replacements.watch_view);
    GtkSaveDialog system_dialog([&window] { return window.window(); });
    GtkUrlOpener system_opener;
    CupsSpooler spooler;

    SaveDialog& save_dialog = replacements.save_dialog ? *replacements.save_dialog : system_dialog;
    const Seams seams{
        .save_dialog = save_dialog,
        .url_opener = replacements.url_opener ? *replacements.url_opener : system_opener,
        .process = process,
        .window = window,
        .spooler = spooler,
    };
    const BuildSettings build{.error_ingest_hosts = settings::kErrorIngestHosts,
                              .update_public_key = settings::kUpdatePublicKey};
    int code = 0;
    {
      Host host(options, build, assets, seams);
      code = host.run();
      // Workers still waiting on a dialog get their answer before the pool is joined.
      save_dialog.close_all();
    }
    // The workers are done. The answers they gave after the loop had ended wait in its queue:
    // they are dropped here, on the window's thread.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    return code;
  } catch (const std::exception& error) {
    return report_fatal(std::cerr, error.what());
  }
}

}  // namespace quelmora
