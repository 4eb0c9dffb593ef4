// The real host under a display, with real WebKitGTK: pages served by small test servers call
// commands through the bridge and report each outcome back to their server.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A page server on its own port of 127.0.0.1 that collects what its pages report.
class PageServer {
 public:
  PageServer() {
    server_.set_payload_max_length(1 << 20);
    server_.Post("/report", [this](const httplib::Request& request, httplib::Response& response) {
      response.set_header("Access-Control-Allow-Origin", "*");
      const auto report = json::parse(request.body, nullptr, false);
      if (!report.is_object() || !report.contains("name")) {
        response.status = 400;
        return;
      }
      std::lock_guard lock(mutex_);
      reports_[report["name"].get<std::string>()] = report.value("value", json());
      changed_.notify_all();
    });
    // Counts calls across page loads and processes: the answer is the call's number.
    server_.Post("/count", [this](const httplib::Request&, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      response.set_content(std::to_string(++count_), "text/plain");
    });
    server_.set_logger([this](const httplib::Request& request, const httplib::Response&) {
      std::lock_guard lock(mutex_);
      requested_.push_back(request.method + " " + request.path);
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ~PageServer() {
    server_.stop();
    thread_.join();
  }

  void page(const std::string& path, std::string html) {
    server_.Get(path, [html = std::move(html)](const httplib::Request&, httplib::Response& response) {
      response.set_content(html, "text/html; charset=utf-8");
    });
  }

  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // The reported value, once it arrives.
  std::optional<json> wait_for(const std::string& name, std::chrono::seconds limit = 20s) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, limit, [&] { return reports_.contains(name); })) return std::nullopt;
    return reports_[name];
  }

  json reports() {
    std::lock_guard lock(mutex_);
    return reports_;
  }

  std::vector<std::string> requested() {
    std::lock_guard lock(mutex_);
    return requested_;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, json> reports_;
  std::vector<std::string> requested_;
  int count_ = 0;
};

// One run of a host binary with its own home folder and the test-only settings of each test.
class HostRun {
 public:
  HostRun(const std::string& binary, const std::vector<std::string>& arguments,
          const std::map<std::string, std::string>& environment, const fs::path& home) {
    fs::create_directories(home);
    stderr_path_ = home / "stderr.txt";
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setenv("HOME", home.c_str(), 1);
      ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
      ::setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
      ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
      ::setenv("GSETTINGS_BACKEND", "memory", 1);
      ::setenv("LC_ALL", "C.UTF-8", 1);
      for (const auto& [name, value] : environment) {
        if (value.empty()) {
          ::unsetenv(name.c_str());
        } else {
          ::setenv(name.c_str(), value.c_str(), 1);
        }
      }
      const int err = ::open(stderr_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(err, STDERR_FILENO);
      std::vector<char*> argv{const_cast<char*>(binary.c_str())};
      for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
      argv.push_back(nullptr);
      ::execv(binary.c_str(), argv.data());
      ::_exit(127);
    }
  }

  ~HostRun() {
    if (!exit_code_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  // The exit code, or nothing when the host still runs after `limit` (it is then killed).
  std::optional<int> wait(std::chrono::seconds limit = 30s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return exit_code_;
      }
      std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
  }

  std::string error_output() const { return read_file(stderr_path_); }

 private:
  pid_t pid_ = -1;
  std::optional<int> exit_code_;
  fs::path stderr_path_;
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::getenv("DISPLAY") != nullptr) << "the window tests need a display: run them under xvfb-run -a";
    home_ = fs::temp_directory_path() /
            ("quelmora-window-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(home_);
    fs::create_directories(home_);
  }
  void TearDown() override { fs::remove_all(home_); }

  fs::path home_;
};

// What every test page uses to report.
constexpr const char* kReportScript = R"JS(
const report = (name, value) => fetch('/report', { method: 'POST', body: JSON.stringify({ name, value }) });
const outcome = (promise) => promise.then((value) => ({ ok: true, value }), (error) => ({ ok: false, error: error.message }));
const pause = (ms) => new Promise((done) => setTimeout(done, ms));
)JS";

// `constants`: declarations the script needs from the test, such as another server's origin.
std::string page(const std::string& body, const std::string& script, const std::string& constants = "") {
  return "<!doctype html><html><head><meta charset=\"utf-8\"><script>" + std::string(kReportScript) + constants +
         "</script></head><body>" + body + "<script>(async () => {" + script + "})();</script></body></html>";
}

json ok(const json& value) { return {{"ok", true}, {"value", value}}; }
json failed(const std::string& text) { return {{"ok", false}, {"error", text}}; }

TEST_F(WindowTest, PagesOfTheServiceOriginReachTheCommandsAndOthersDoNot) {
  PageServer service;
  PageServer other;
  const auto saved = home_ / "guardado" / "datos-cliente-7.json";
  fs::create_directories(saved.parent_path());
  const auto opened = home_ / "opened.txt";

  other.page("/frame", page("", R"JS(
    const q = window.__QUELMORA__;
    const results = {
      bridge: typeof q,
      handlerVisible: typeof window.webkit,
      version: await outcome(q.invoke('app_version', {})),
      save: await outcome(q.invoke('save_file_with_dialog', { suggestedName: 'x.json', contentsBase64: 'TWFu' })),
      print: await outcome(q.invoke('print_raw_bytes', { printerName: 'Caja', bytes: [1] })),
      unknown: await outcome(q.invoke('no_such_command', {})),
    };
    // A forged call on its own document finds no relay to carry it.
    document.dispatchEvent(new CustomEvent('quelmora:bridge-call', { cancelable: true,
      detail: JSON.stringify({ id: 1, command: 'open_url', args: { url: 'https://forged.test/' } }) }));
    let parentReadable = true;
    try { parent.document.title; } catch (_) { parentReadable = false; }
    results.parentReadable = parentReadable;
    await report('frame', results);
    parent.postMessage('frame-done', '*');
  )JS"));

  service.page("/", page(R"HTML(
      <a id="blank" target="_blank" href="https://example.test/ayuda?x=1">ayuda</a>
      <a id="ctrl" href="https://example.test/ctrl">ctrl</a>
      <a id="ftp" target="_blank" href="ftp://example.test/archivo">ftp</a>
      <a id="handled" target="_blank" href="https://example.test/handled">handled</a>
      <a id="plain" href="/second">seguir</a>)HTML",
                         R"JS(
    const q = window.__QUELMORA__;
    await report('bridge', { type: typeof q, serviceOrigin: q.serviceOrigin, handlerVisible: typeof window.webkit });
    await report('version', await outcome(q.invoke('app_version', {})));
    await report('unknown', await outcome(q.invoke('no_such_command', {})));
    await report('missing-key', await outcome(q.invoke('save_file_with_dialog', { suggestedName: 'datos.json' })));
    await report('wrong-type', await outcome(q.invoke('save_file_with_dialog', { suggestedName: 5, contentsBase64: '' })));
    await report('bad-base64', await outcome(q.invoke('save_file_with_dialog', { suggestedName: 'x.json', contentsBase64: 'no es base64' })));
    await report('save', await outcome(q.invoke('save_file_with_dialog', { suggestedName: 'datos-cliente-7.json', contentsBase64: 'AP8NCgB7fQ==' })));
    await report('open-file', await outcome(q.invoke('open_url', { url: 'file:///etc/passwd' })));

    const frameDone = new Promise((done) => addEventListener('message', (e) => e.data === 'frame-done' && done()));
    const frame = document.createElement('iframe');
    frame.src = OTHER_ORIGIN + '/frame';
    document.body.append(frame);
    await frameDone;

    document.getElementById('handled').addEventListener('click', (e) => e.preventDefault());
    document.getElementById('blank').click();
    document.getElementById('ctrl').dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, ctrlKey: true }));
    document.getElementById('ftp').click();
    document.getElementById('handled').click();
    await pause(300);
    await report('clicked', true);
    document.getElementById('plain').click();
  )JS", "const OTHER_ORIGIN = '" + other.origin() + "';"));
  service.page("/second", page("", R"JS(
    await report('second', { bridge: typeof window.__QUELMORA__, version: await outcome(window.__QUELMORA__.invoke('app_version', {})) });
    await window.__QUELMORA__.invoke('process_exit', { code: 7 });
  )JS"));
  HostRun host(QUELMORA_HOST_BINARY, {},
               {{"QUELMORA_SERVICE_ORIGIN", service.origin()},
                {"QUELMORA_TEST_SAVE_DIALOG", saved.string()},
                {"QUELMORA_TEST_OPENER_LOG", opened.string()}},
               home_);
  const auto code = host.wait(40s);
  ASSERT_TRUE(code.has_value()) << "the host did not exit; reports so far: " << service.reports().dump(2);
  EXPECT_EQ(*code, 7) << host.error_output();

  const auto reports = service.reports();
  EXPECT_EQ(reports["bridge"], (json{{"type", "object"}, {"serviceOrigin", service.origin()}, {"handlerVisible", "undefined"}}));
  EXPECT_EQ(reports["version"], ok("0.53.0"));
  EXPECT_EQ(reports["unknown"], failed("Command no_such_command not found"));
  EXPECT_EQ(reports["missing-key"], failed("command save_file_with_dialog missing required key contentsBase64"));
  EXPECT_EQ(reports["wrong-type"], failed("invalid args `suggestedName` for command `save_file_with_dialog`: invalid "
                                          "type: integer `5`, expected a string"));
  EXPECT_EQ(reports["bad-base64"],
            failed("No se pudo leer el contenido del archivo: carácter no válido ' ' en la posición 2"));
  EXPECT_EQ(reports["save"], ok(saved.string()));
  EXPECT_EQ(read_file(saved), std::string("\x00\xFF\x0D\x0A\x00{}", 7));
  EXPECT_EQ(reports["open-file"], failed("Solo se pueden abrir direcciones mailto:, tel:, http:// o https://."));
  EXPECT_EQ(reports["clicked"], true);
  EXPECT_EQ(reports["second"], (json{{"bridge", "object"}, {"version", ok("0.53.0")}}));

  const auto frame = other.reports()["frame"];
  EXPECT_EQ(frame["bridge"], "object");
  EXPECT_EQ(frame["handlerVisible"], "undefined");
  EXPECT_EQ(frame["version"], failed("Command app_version not allowed by ACL"));
  EXPECT_EQ(frame["save"], failed("Command save_file_with_dialog not allowed by ACL"));
  EXPECT_EQ(frame["print"], failed("Command print_raw_bytes not allowed by ACL"));
  EXPECT_EQ(frame["unknown"], failed("Command no_such_command not allowed by ACL"));
  EXPECT_EQ(frame["parentReadable"], false);

  // Only the "_blank" and Ctrl-clicked web links left the window; the plain link navigated in it.
  EXPECT_EQ(read_file(opened), "https://example.test/ayuda?x=1\nhttps://example.test/ctrl\n");
  const auto requested = service.requested();
  EXPECT_NE(std::find(requested.begin(), requested.end(), "GET /second"), requested.end());
}

TEST_F(WindowTest, APageOfAnotherOriginAtTheTopGetsNoCommand) {
  PageServer service;
  PageServer other;
  service.page("/", page("", "location.href = OTHER_ORIGIN + '/top';", "const OTHER_ORIGIN = '" + other.origin() + "';"));
  other.page("/top", page("", R"JS(
    const q = window.__QUELMORA__;
    await report('top', {
      version: await outcome(q.invoke('app_version', {})),
      exit: await outcome(q.invoke('process_exit', { code: 9 })),
      restart: await outcome(q.invoke('process_restart', {})),
    });
    location.href = SERVICE_ORIGIN + '/back';
  )JS", "const SERVICE_ORIGIN = '" + service.origin() + "';"));
  service.page("/back", page("", "await window.__QUELMORA__.invoke('process_exit', { code: 5 });"));

  HostRun host(QUELMORA_HOST_BINARY, {}, {{"QUELMORA_SERVICE_ORIGIN", service.origin() + "/"}}, home_);
  const auto code = host.wait(40s);
  ASSERT_TRUE(code.has_value()) << "the host did not exit; reports so far: " << other.reports().dump(2);
  EXPECT_EQ(*code, 5) << host.error_output();
  EXPECT_EQ(other.reports()["top"], (json{{"version", failed("Command app_version not allowed by ACL")},
                                          {"exit", failed("Command process_exit not allowed by ACL")},
                                          {"restart", failed("Command process_restart not allowed by ACL")}}));
}

TEST_F(WindowTest, TheEmbeddedCopyIsServedOnTheLocalScheme) {
  PageServer service;  // receives the reports of the embedded page, which reaches it across origins
  HostRun host(QUELMORA_FIXTURE_HOST_BINARY, {"--embedded"}, {{"QUELMORA_SERVICE_ORIGIN", service.origin()}}, home_);
  const auto code = host.wait(40s);
  ASSERT_TRUE(code.has_value()) << "the host did not exit; reports so far: " << service.reports().dump(2);
  EXPECT_EQ(*code, 0) << host.error_output();
  const auto reports = service.reports();
  EXPECT_EQ(reports["embedded-location"], "quelmora://app/");
  // The page's policy admits the host's own scripts and the page's files, not inline scripts.
  EXPECT_EQ(reports["embedded-inline-script"], false);
  EXPECT_EQ(reports["embedded-version"], ok("0.53.0"));
  const auto font = read_file(fs::path(QUELMORA_FIXTURE_ASSETS) / "fonts" / "Tiny.ttf");
  EXPECT_EQ(reports["embedded-font-bytes"], json(std::vector<unsigned char>(font.begin(), font.end())));
  EXPECT_EQ(reports["embedded-fallback-is-start-page"], true);
  EXPECT_EQ(reports["embedded-done"], true);
}

TEST_F(WindowTest, ACancelledSaveAnswersNullAndRestartStartsTheHostAgain) {
  PageServer service;
  service.page("/", page("", R"JS(
    const run = Number(await (await fetch('/count', { method: 'POST' })).text());
    if (run === 1) {
      await report('cancelled', await outcome(window.__QUELMORA__.invoke('save_file_with_dialog', { suggestedName: 'cierre', contentsBase64: 'TWFu' })));
      await window.__QUELMORA__.invoke('process_restart', {});
    } else {
      await report('restarted', run);
      await window.__QUELMORA__.invoke('process_exit', { code: 0 });
    }
  )JS"));
  HostRun host(QUELMORA_HOST_BINARY, {},
               {{"QUELMORA_SERVICE_ORIGIN", service.origin()}, {"QUELMORA_TEST_SAVE_DIALOG", "cancel"}}, home_);
  const auto code = host.wait(40s);
  ASSERT_TRUE(code.has_value()) << "the first instance did not end";
  EXPECT_EQ(*code, 0) << host.error_output();
  EXPECT_EQ(service.reports()["cancelled"], ok(nullptr));
  // The new instance loads the page again on its own and ends itself.
  EXPECT_EQ(service.wait_for("restarted"), json(2));
}

TEST_F(WindowTest, WithoutADisplayTheHostSaysWhyAndFails) {
  HostRun host(QUELMORA_HOST_BINARY, {}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, home_);
  const auto code = host.wait(20s);
  ASSERT_TRUE(code.has_value());
  EXPECT_NE(*code, 0);
  EXPECT_NE(host.error_output().find("error while running quelmora desktop: cannot open the display"),
            std::string::npos)
      << host.error_output();
}

}  // namespace
