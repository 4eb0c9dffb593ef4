#include "platform/gtk/desktop_main.hpp"

#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>

#include "lib/startup.hpp"
#include "platform/fake/recording_url_opener.hpp"
#include "platform/fake/scripted_save_dialog.hpp"
#include "platform/gtk/cups_spooler.hpp"
#include "platform/gtk/gtk_process_control.hpp"
#include "platform/gtk/gtk_save_dialog.hpp"
#include "platform/gtk/gtk_url_opener.hpp"
#include "platform/gtk/gtk_window.hpp"
#include "quelmora/settings.hpp"

namespace quelmora {
namespace {

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

// Settings for automated tests only, read once at start-up from the environment: page content
// has no way to set them.
struct TestSettings {
  std::optional<std::string> save_dialog;  // QUELMORA_TEST_SAVE_DIALOG: "cancel" or the path to answer
  std::optional<std::string> opener_log;   // QUELMORA_TEST_OPENER_LOG: record addresses instead of opening
  bool exit_after_first_paint = false;     // QUELMORA_TEST_EXIT_AFTER_FIRST_PAINT=1
};

TestSettings read_test_settings() {
  return TestSettings{
      .save_dialog = environment("QUELMORA_TEST_SAVE_DIALOG"),
      .opener_log = environment("QUELMORA_TEST_OPENER_LOG"),
      .exit_after_first_paint = environment("QUELMORA_TEST_EXIT_AFTER_FIRST_PAINT").value_or("") == "1",
  };
}

}  // namespace

int run_desktop(int argc, char** argv, const AssetTable& assets) {
  const auto started = std::chrono::steady_clock::now();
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
    const auto test = read_test_settings();

    GtkProcessControl process(arguments);
    GtkWindowBackend window(process, {.exit_after_first_paint = test.exit_after_first_paint, .started = started});
    GtkSaveDialog system_dialog([&window] { return window.window(); });
    std::optional<ScriptedSaveDialog> scripted_dialog;
    if (test.save_dialog) scripted_dialog.emplace(ScriptedSaveDialog::answer_for_setting(*test.save_dialog));
    GtkUrlOpener system_opener;
    CupsSpooler spooler;
    std::optional<RecordingUrlOpener> recording_opener;
    if (test.opener_log) recording_opener.emplace(*test.opener_log);

    const Seams seams{
        .save_dialog = scripted_dialog ? static_cast<SaveDialog&>(*scripted_dialog) : system_dialog,
        .url_opener = recording_opener ? static_cast<UrlOpener&>(*recording_opener) : system_opener,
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
      system_dialog.close_all();
    }
    return code;
  } catch (const std::exception& error) {
    return report_fatal(std::cerr, error.what());
  }
}

}  // namespace quelmora
