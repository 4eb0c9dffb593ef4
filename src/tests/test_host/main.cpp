// quelmora_test_host: the desktop host as shipped, plus the switches that the window tests and the
// benchmarks steer it with, read once from the environment at start-up. None of this is part of
// `quelmora`, so no page and no setting can ever reach it there.
//   QUELMORA_TEST_SAVE_DIALOG             "cancel", or the path the save dialog answers without showing
//   QUELMORA_TEST_SAVE_DIALOG_HOLD=1      that answer comes only once the window's loop has ended
//   QUELMORA_TEST_OPENER_LOG              addresses are written to this file, one a line, not opened
//   QUELMORA_TEST_EXIT_AFTER_FIRST_PAINT=1  the host ends once the first page has painted
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "first_paint_exit.hpp"
#include "lib/asset_table.hpp"
#include "platform/fake/recording_url_opener.hpp"
#include "platform/fake/scripted_save_dialog.hpp"
#include "platform/gtk/desktop_main.hpp"

namespace {

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quelmora;
  const auto started = std::chrono::steady_clock::now();

  DesktopReplacements replacements;
  std::optional<ScriptedSaveDialog> dialog;
  if (const auto answer = environment("QUELMORA_TEST_SAVE_DIALOG")) {
    dialog.emplace(ScriptedSaveDialog::answer_for_setting(*answer));
    if (environment("QUELMORA_TEST_SAVE_DIALOG_HOLD") == "1") dialog->hold_until_closed();
    replacements.save_dialog = &*dialog;
  }
  std::optional<RecordingUrlOpener> opener;
  if (const auto log = environment("QUELMORA_TEST_OPENER_LOG")) {
    opener.emplace(*log);
    replacements.url_opener = &*opener;
  }
  if (environment("QUELMORA_TEST_EXIT_AFTER_FIRST_PAINT") == "1") {
    replacements.watch_view = [started](WebKitWebView* view, ProcessControl& process) {
      testing::exit_after_first_paint(view, process, started);
    };
  }
  return run_desktop(argc, argv, embedded_assets(), replacements);
}
