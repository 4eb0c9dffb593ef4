/*
 * Tests Host through fake seams. FakeProcess records exit and restart. FakeWindow records what run
 * receives and returns 3. GatedDialog holds ask until the test releases it. RecordingUrlOpener
 * writes each opened address as a line of opener_log_. make_host builds a Host from fixed start
 * options, build settings and the fixture assets. call runs one command through the command table
 * and waits up to 5 s for its completion callback. The tests cover startup, the embedded scheme
 * and its policy, argument decoding, the address allow-list, running the save dialog off the
 * caller's thread, turning seam exceptions into text, start options and fatal start reporting.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <thread>

#include "lib/startup.hpp"
#include "platform/fake/recording_url_opener.hpp"
#include "platform/fake/scripted_save_dialog.hpp"
#include "platform/fake/scripted_spooler.hpp"
#include "test_paths.hpp"

namespace quelmora {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// restart_fails makes restart throw "sin permiso". That text reappears inside the command's error
// message.
struct FakeProcess : ProcessControl {
  std::vector<std::string> calls;
  bool restart_fails = false;
  void exit(int code) override { calls.push_back("exit " + std::to_string(code)); }
  void restart() override {
    if (restart_fails) throw std::runtime_error("sin permiso");
    calls.push_back("restart");
  }
};

// run stores the address and settings it was given. If commands is set, it also takes a snapshot
// of the command names at the moment the window opens. Its return value 3 is what host->run
// returns.
struct FakeWindow : WindowBackend {
  std::optional<std::string> address;
  const WindowSettings* settings = nullptr;
  std::vector<std::string> commands_at_open;
  const CommandTable* commands = nullptr;
  int run(const WindowLaunch& launch) override {
    address = launch.address;
    settings = &launch.settings;
    if (commands) commands_at_open = commands->names();
    return 3;
  }
};

// A dialog that waits until the test lets it answer, to show the command does not hold the caller.
struct GatedDialog : SaveDialog {
  std::mutex mutex;
  std::condition_variable opened_or_released;
  bool opened = false;
  bool released = false;
  SaveDialogAnswer ask(const SaveDialogRequest&) override {
    std::unique_lock lock(mutex);
    opened = true;
    opened_or_released.notify_all();
    opened_or_released.wait(lock, [this] { return released; });
    return SaveCancelled{};
  }
};

class HostTest : public ::testing::Test {
 protected:
  // The log is named by process id and removed first, so lines left from an earlier run are not
  // counted. The destructor removes it again.
  HostTest() : opener_log_(fs::temp_directory_path() / ("quelmora-opened-" + std::to_string(::getpid()))) {
    fs::remove(opener_log_);
  }
  ~HostTest() override { fs::remove(opener_log_); }

  // When no spooler is passed, the fixture's spooler_ is used. The service origin ends with "/",
  // and the tests below check how it is used with and without that slash.
  std::unique_ptr<Host> make_host(SaveDialog& dialog, bool embedded = false, Spooler* spooler = nullptr) {
    return std::make_unique<Host>(StartOptions{.service_origin = "http://127.0.0.1:8787/", .embedded = embedded},
                                  BuildSettings{.error_ingest_hosts = "https://*.ingest.sentry.io",
                                                .update_public_key = "RWQ-key"},
                                  testing::fixture_assets(),
                                  Seams{dialog, opener_, process_, window_, spooler ? *spooler : spooler_});
  }

  // The command answers through a callback that may run on another thread, so a promise carries
  // the Outcome back to the test thread.
  Outcome call(Host& host, const std::string& command, const json& args) {
    std::promise<Outcome> answered;
    auto answer = answered.get_future();
    host.commands().find(command)->operator()(args, [&](Outcome o) { answered.set_value(std::move(o)); });
    EXPECT_EQ(answer.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    return answer.get();
  }

  fs::path opener_log_;
  RecordingUrlOpener opener_{opener_log_};
  FakeProcess process_;
  FakeWindow window_;
  ScriptedSpooler spooler_;
  // cancel_ answers every ask with SaveCancelled and keeps the requests it received.
  ScriptedSaveDialog cancel_{SaveCancelled{}};
};

// Facilities are listed in startup order, and command names in alphabetical order. The update feed
// is the origin followed by "updates/latest.json".
TEST_F(HostTest, StartsUpInOrderAndOpensTheServiceOrigin) {
  auto host = make_host(cancel_);
  EXPECT_EQ(host->facilities(), (std::vector<std::string>{"app", "updates", "process", "opener", "dialog"}));
  EXPECT_EQ(host->commands().names(),
            (std::vector<std::string>{"app_version", "clear_print_queue", "list_printers", "normalize_printer_zpl",
                                      "open_url", "print_raw_bytes", "printer_health", "process_exit",
                                      "process_restart", "repair_printer_elevated", "resolve_printer_name",
                                      "save_file_with_dialog", "test_label_print", "test_print"}));
  EXPECT_EQ(host->update_settings().feed_address, "http://127.0.0.1:8787/updates/latest.json");
  EXPECT_EQ(host->update_settings().public_key, "RWQ-key");

  // Setting commands before run makes FakeWindow snapshot the table at open. A count of 14 proves
  // every command was registered before the window opened.
  window_.commands = &host->commands();
  EXPECT_EQ(host->run(), 3);
  EXPECT_EQ(window_.address, "http://127.0.0.1:8787/");
  EXPECT_EQ(window_.commands_at_open.size(), 14u) << "the window opened before the command table was complete";
  ASSERT_NE(window_.settings, nullptr);
  EXPECT_EQ(window_.settings->label, "main");
  EXPECT_EQ(window_.settings->title, "Quelmora");
  EXPECT_EQ(window_.settings->width, 1366);
  EXPECT_EQ(window_.settings->min_height, 640);
}

// In embedded mode the window opens the quelmora scheme. The policy carries both bridge script
// hashes, and connect-src lists the origin without its trailing slash, followed by the error
// ingest hosts.
TEST_F(HostTest, EmbeddedOpensTheLocalScheme) {
  auto host = make_host(cancel_, true);
  host->run();
  EXPECT_EQ(window_.address, "quelmora://app/");
  const auto& csp = host->content_security_policy();
  EXPECT_NE(csp.find(host->scripts().hashes()[0]), std::string::npos);
  EXPECT_NE(csp.find(host->scripts().hashes()[1]), std::string::npos);
  EXPECT_NE(csp.find("connect-src 'self' http://127.0.0.1:8787 https://*.ingest.sentry.io;"), std::string::npos);
}

TEST_F(HostTest, VersionQueryAndProcessControl) {
  auto host = make_host(cancel_);
  EXPECT_EQ(call(*host, "app_version", json::object()), Outcome(json("0.53.0")));
  // A missing code is a decoding error, and exit is never called for it: calls holds only "exit 4"
  // and "restart".
  EXPECT_EQ(call(*host, "process_exit", {{"code", 4}}), Outcome(json(nullptr)));
  EXPECT_EQ(call(*host, "process_exit", json::object()),
            Outcome(CommandError{"command process_exit missing required key code"}));
  EXPECT_EQ(call(*host, "process_restart", json::object()), Outcome(json(nullptr)));
  EXPECT_EQ(process_.calls, (std::vector<std::string>{"exit 4", "restart"}));
  process_.restart_fails = true;
  EXPECT_EQ(call(*host, "process_restart", json::object()),
            Outcome(CommandError{"No se pudo reiniciar Quelmora: sin permiso"}));
}

TEST_F(HostTest, OpensOnlyMailPhoneAndWebAddresses) {
  auto host = make_host(cancel_);
  const char* allowed[] = {"https://quelmora.cl/ayuda", "http://127.0.0.1:8787/x", "mailto:soporte@quelmora.cl",
                           "tel:+56912345678", "HTTPS://QUELMORA.CL/"};
  const char* refused[] = {"file:///etc/passwd", "javascript:alert(1)", "ftp://servidor/archivo", "http:relativo",
                           "quelmora://app/", "https://quelmora.cl/\nx", "smb://servidor/compartido", ""};
  for (const char* address : allowed) EXPECT_EQ(call(*host, "open_url", {{"url", address}}), Outcome(json(nullptr)));
  for (const char* address : refused) {
    EXPECT_EQ(call(*host, "open_url", {{"url", address}}),
              Outcome(CommandError{"Solo se pueden abrir direcciones mailto:, tel:, http:// o https://."}))
        << address;
  }
  std::ifstream log(opener_log_);
  std::vector<std::string> opened;
  for (std::string line; std::getline(log, line);) opened.push_back(line);
  EXPECT_EQ(opened, std::vector<std::string>(std::begin(allowed), std::end(allowed)));
}

// The command is invoked directly, then the test waits up to 5 s until the dialog reports it is
// open. An answer that is not ready at that point proves the command returned while the dialog was
// still waiting. After release, the cancelled save answers null.
TEST_F(HostTest, SaveRunsOnAWorkerAndAnswersLater) {
  GatedDialog dialog;
  auto host = make_host(dialog);
  std::promise<Outcome> answered;
  auto answer = answered.get_future();
  host->commands().find("save_file_with_dialog")->operator()(
      {{"suggestedName", "a.json"}, {"contentsBase64", "TWFu"}}, [&](Outcome o) { answered.set_value(std::move(o)); });
  {
    std::unique_lock lock(dialog.mutex);
    ASSERT_TRUE(dialog.opened_or_released.wait_for(lock, std::chrono::seconds(5), [&] { return dialog.opened; }));
  }
  // The caller got its thread back while the dialog is still open.
  EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  {
    std::lock_guard lock(dialog.mutex);
    dialog.released = true;
  }
  dialog.opened_or_released.notify_all();
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(answer.get(), Outcome(json(nullptr)));
}

// Decoding is checked before the dialog is asked: a missing key, a wrong type and invalid base64
// (a bad character at position 0) each answer with text and leave cancel_ with no requests. Empty
// contents are valid, reach the dialog, and the cancel answers null.
TEST_F(HostTest, SaveDecodesItsArgumentsStrictly) {
  auto host = make_host(cancel_);
  EXPECT_EQ(call(*host, "save_file_with_dialog", {{"suggestedName", "a.json"}}),
            Outcome(CommandError{"command save_file_with_dialog missing required key contentsBase64"}));
  EXPECT_EQ(call(*host, "save_file_with_dialog", {{"suggestedName", 7}, {"contentsBase64", ""}}),
            Outcome(CommandError{"invalid args `suggestedName` for command `save_file_with_dialog`: invalid type: "
                                 "integer `7`, expected a string"}));
  EXPECT_EQ(call(*host, "save_file_with_dialog", {{"suggestedName", "a.json"}, {"contentsBase64", "@@@@"}}),
            Outcome(CommandError{"No se pudo leer el contenido del archivo: carácter no válido '@' en la posición 0"}));
  EXPECT_TRUE(cancel_.requests().empty());
  EXPECT_EQ(call(*host, "save_file_with_dialog", {{"suggestedName", "a.json"}, {"contentsBase64", ""}}),
            Outcome(json(nullptr)));
}

// Seams that fail in ways no command expects.
struct ThrowingDialog : SaveDialog {
  // Throws an int, not a std::exception, so the message that comes back carries no exception name.
  SaveDialogAnswer ask(const SaveDialogRequest&) override { throw 42; }
};
struct ThrowingSpooler : ScriptedSpooler {
  std::optional<std::vector<PrinterEntry>> enum_printers() override { throw std::bad_alloc(); }
};

// A thrown std::bad_alloc adds its type name in parentheses. Two rounds show the worker that met
// the fault still serves the next call, and app_version still answers afterwards.
TEST_F(HostTest, ACommandWhoseSeamThrowsAnswersWithATextAndTheHostGoesOn) {
  ThrowingDialog dialog;
  ThrowingSpooler spooler;
  auto host = make_host(dialog, false, &spooler);
  const std::string what_to_do = "Intenta de nuevo y, si se repite, cierra y vuelve a abrir Quelmora.";
  for (int round = 0; round < 2; ++round) {  // the worker that met the fault still serves the next call
    EXPECT_EQ(call(*host, "save_file_with_dialog", {{"suggestedName", "a.json"}, {"contentsBase64", "TWFu"}}),
              Outcome(CommandError{"Ocurrió un error inesperado. " + what_to_do}));
  }
  EXPECT_EQ(call(*host, "list_printers", json::object()),
            Outcome(CommandError{"Ocurrió un error inesperado (std::bad_alloc). " + what_to_do}));
  EXPECT_EQ(call(*host, "printer_health", {{"printerName", "Caja"}}),
            Outcome(CommandError{"Ocurrió un error inesperado (std::bad_alloc). " + what_to_do}));
  EXPECT_EQ(call(*host, "app_version", json::object()), Outcome(json("0.53.0")));
}

// QUELMORA_SERVICE_ORIGIN from the lookup replaces the default origin, and "--embedded" sets the
// flag. Any other argument throws std::invalid_argument.
TEST(StartOptions, ReadsTheOriginOverrideAndTheEmbeddedFlag) {
  const auto none = [](const char*) -> std::optional<std::string> { return std::nullopt; };
  const auto override_origin = [](const char* name) -> std::optional<std::string> {
    return std::string(name) == "QUELMORA_SERVICE_ORIGIN" ? std::optional<std::string>("http://127.0.0.1:9000")
                                                          : std::nullopt;
  };
  auto options = read_start_options({}, none, "http://127.0.0.1:8787");
  EXPECT_EQ(options.service_origin, "http://127.0.0.1:8787");
  EXPECT_FALSE(options.embedded);
  options = read_start_options({"--embedded"}, override_origin, "http://127.0.0.1:8787");
  EXPECT_EQ(options.service_origin, "http://127.0.0.1:9000");
  EXPECT_TRUE(options.embedded);
  EXPECT_THROW(read_start_options({"--otra-cosa"}, none, "http://127.0.0.1:8787"), std::invalid_argument);
}

// require_webview_runtime(false) throws std::runtime_error. report_fatal writes one prefixed line
// to the given stream and returns a non-zero code.
TEST(FatalStart, DescribesTheFailureOnTheErrorStream) {
  std::ostringstream err;
  try {
    require_webview_runtime(false);
    ADD_FAILURE() << "a missing runtime was accepted";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(report_fatal(err, error.what()), 0);
  }
  EXPECT_EQ(err.str(),
            "error while running quelmora desktop: Could not find the webview runtime, make sure it is installed\n");
  EXPECT_NO_THROW(require_webview_runtime(true));
}

}  // namespace
}  // namespace quelmora
