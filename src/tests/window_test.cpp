// The real host under a display, with real WebKitGTK: pages served by small test servers call
// commands through the bridge and report each outcome back to their server. Tests that steer the
// save dialog or the opener run the test build of the host; the others run `quelmora` itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "window_harness.hpp"
#include "x_windows.hpp"

namespace {

using namespace window_harness;

// The service page runs its checks strictly in order, since each report is awaited: bridge calls,
// then a frame from the other server, then link clicks, then navigation to /second, which ends the
// host with code 7. Only after that exit does the test read the reports. So a step that hangs
// shows up as a host that never exits, not as a failed comparison.
TEST_F(WindowTest, PagesOfTheServiceOriginReachTheCommandsAndOthersDoNot) {
  PageServer service;
  PageServer other;
  // The test save dialog is pointed at this path, so its folder must exist before the host writes
  // there; being inside home_, TearDown removes it.
  const auto saved = home_ / "guardado" / "datos-cliente-7.json";
  fs::create_directories(saved.parent_path());
  const auto opened = home_ / "opened.txt";

  // The frame's fetch('/report') is relative to its own origin, so its results land on `other`,
  // not on `service`. The forged CustomEvent tries to reach the relay from the frame's own
  // document; the opener log holding only two URLs shows it opened nothing. The final postMessage
  // is what releases the service page's `await frameDone`.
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

  // The five links cover the opener's cases: a target=_blank web link, a Ctrl-click, an ftp: link,
  // a click cancelled by preventDefault, and a plain same-origin link. Only the first two may
  // reach the opener. pause(300) leaves the clicks time to be handled before the plain link
  // navigates the page away. The constants argument puts OTHER_ORIGIN into the head script so the
  // body can build the frame's URL.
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
  // Loading /second shows the bridge survives a navigation inside the window. Its process_exit
  // code 7 is the exit host.wait expects at 278.
  service.page("/second", page("", R"JS(
    await report('second', { bridge: typeof window.__QUELMORA__, version: await outcome(window.__QUELMORA__.invoke('app_version', {})) });
    await window.__QUELMORA__.invoke('process_exit', { code: 7 });
  )JS"));
  // The test build is needed because the save dialog and the opener are steered through its
  // QUELMORA_TEST_* variables. HostRun adds HOME and the XDG folders under home_.
  HostRun host(QUELMORA_TEST_HOST_BINARY, {},
               {{"QUELMORA_SERVICE_ORIGIN", service.origin()},
                {"QUELMORA_TEST_SAVE_DIALOG", saved.string()},
                {"QUELMORA_TEST_OPENER_LOG", opened.string()}},
               home_);
  // An empty result means the host still runs. The ASSERT then stops the test, and the HostRun
  // destructor kills and reaps the process.
  const auto code = host.wait(40s);
  // Dumping the reports that did arrive shows which awaited step the page got stuck on.
  ASSERT_TRUE(code.has_value()) << "the host did not exit; reports so far: " << service.reports().dump(2);
  EXPECT_EQ(*code, 7) << host.error_output();

  const auto reports = service.reports();
  // The origin the page sees must equal service.origin(), which has no trailing slash, just as it
  // was passed in QUELMORA_SERVICE_ORIGIN.
  EXPECT_EQ(reports["bridge"], (json{{"type", "object"}, {"serviceOrigin", service.origin()}, {"handlerVisible", "undefined"}}));
  EXPECT_EQ(reports["version"], ok("0.53.0"));
  // The error texts are compared verbatim, so any rewording in the host fails these checks.
  EXPECT_EQ(reports["unknown"], failed("Command no_such_command not found"));
  EXPECT_EQ(reports["missing-key"], failed("command save_file_with_dialog missing required key contentsBase64"));
  EXPECT_EQ(reports["wrong-type"], failed("invalid args `suggestedName` for command `save_file_with_dialog`: invalid "
                                          "type: integer `5`, expected a string"));
  EXPECT_EQ(reports["bad-base64"],
            failed("No se pudo leer el contenido del archivo: carácter no válido ' ' en la posición 2"));
  EXPECT_EQ(reports["save"], ok(saved.string()));
  // The explicit length 7 keeps the embedded zero bytes, which a plain char-pointer constructor
  // would cut at the first \x00. The CR LF pair checks that no newline conversion happened.
  EXPECT_EQ(read_file(saved), std::string("\x00\xFF\x0D\x0A\x00{}", 7));
  EXPECT_EQ(reports["open-file"], failed("Solo se pueden abrir direcciones mailto:, tel:, http:// o https://."));
  EXPECT_EQ(reports["clicked"], true);
  EXPECT_EQ(reports["second"], (json{{"bridge", "object"}, {"version", ok("0.53.0")}}));

  // Read from `other`, because the frame reported to its own origin's server.
  const auto frame = other.reports()["frame"];
  EXPECT_EQ(frame["bridge"], "object");
  EXPECT_EQ(frame["handlerVisible"], "undefined");
  // Every command from the frame is refused with the ACL message, even an unknown one, so the
  // origin check comes before the command lookup.
  EXPECT_EQ(frame["version"], failed("Command app_version not allowed by ACL"));
  EXPECT_EQ(frame["save"], failed("Command save_file_with_dialog not allowed by ACL"));
  EXPECT_EQ(frame["print"], failed("Command print_raw_bytes not allowed by ACL"));
  EXPECT_EQ(frame["unknown"], failed("Command no_such_command not allowed by ACL"));
  // The frame cannot read its parent's document, so the two origins stay apart in that direction
  // too.
  EXPECT_EQ(frame["parentReadable"], false);

  // Only the "_blank" and Ctrl-clicked web links left the window; the plain link navigated in it.
  EXPECT_EQ(read_file(opened), "https://example.test/ayuda?x=1\nhttps://example.test/ctrl\n");
  // The server's logger records each request as "METHOD path". A GET /second proves the plain link
  // navigated inside the window instead of going to the opener.
  const auto requested = service.requested();
  EXPECT_NE(std::find(requested.begin(), requested.end(), "GET /second"), requested.end());
}

// A different origin at the top level gets a bridge object, but process_exit and process_restart
// are refused, so the host keeps running. The page then navigates back, and the service page exits
// with 5. An exit code of 9 would mean the refusal did not hold.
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

  // The origin is given here with a trailing slash, yet /back may still call process_exit. The
  // expected code 5 shows the host matches the origin either way. The plain binary is enough, as
  // nothing needs steering.
  HostRun host(QUELMORA_HOST_BINARY, {}, {{"QUELMORA_SERVICE_ORIGIN", service.origin() + "/"}}, home_);
  const auto code = host.wait(40s);
  ASSERT_TRUE(code.has_value()) << "the host did not exit; reports so far: " << other.reports().dump(2);
  EXPECT_EQ(*code, 5) << host.error_output();
  EXPECT_EQ(other.reports()["top"], (json{{"version", failed("Command app_version not allowed by ACL")},
                                          {"exit", failed("Command process_exit not allowed by ACL")},
                                          {"restart", failed("Command process_restart not allowed by ACL")}}));
}

// No page is served here: the fixture host with --embedded loads its own copy on the local scheme.
// Its reports reach `service` only because the /report handler answers with
// Access-Control-Allow-Origin: *.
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
  // nlohmann::json turns the byte vector into an array of numbers, so the page must report the
  // font as an array of byte values, equal to the fixture file byte for byte.
  EXPECT_EQ(reports["embedded-font-bytes"], json(std::vector<unsigned char>(font.begin(), font.end())));
  EXPECT_EQ(reports["embedded-fallback-is-start-page"], true);
  EXPECT_EQ(reports["embedded-done"], true);
}

// The /count counter lives in the PageServer, so it survives the restart. The first load gets 1,
// cancels a save and restarts. The new instance gets 2, reports and exits.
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
  // The value "cancel" makes the test save dialog cancel, which the command answers with null.
  HostRun host(QUELMORA_TEST_HOST_BINARY, {},
               {{"QUELMORA_SERVICE_ORIGIN", service.origin()}, {"QUELMORA_TEST_SAVE_DIALOG", "cancel"}}, home_);
  // Only the first process is a child of HostRun. Its exit code comes from the restart, and the
  // new instance is seen only through its report.
  const auto code = host.wait(40s);
  ASSERT_TRUE(code.has_value()) << "the first instance did not end";
  EXPECT_EQ(*code, 0) << host.error_output();
  EXPECT_EQ(service.reports()["cancelled"], ok(nullptr));
  // The new instance loads the page again on its own and ends itself.
  EXPECT_EQ(service.wait_for("restarted"), json(2));
}

// Closed like a person closes it, with the system's save dialog still open: the command's answer
// comes after the window's loop has ended, and the host still ends cleanly.
TEST_F(WindowTest, ClosingTheWindowWithTheSaveDialogOpenEndsCleanly) {
  // The save is not awaited, so 'asked' is reported while the real dialog of the plain host is
  // still open.
  PageServer service;
  service.page("/", page("", R"JS(
    window.__QUELMORA__.invoke('save_file_with_dialog', { suggestedName: 'cierre.csv', contentsBase64: 'TWFu' })
      .then((value) => report('answered', value), (error) => report('answered', error.message));
    await report('asked', true);
  )JS"));
  HostRun host(QUELMORA_HOST_BINARY, {}, {{"QUELMORA_SERVICE_ORIGIN", service.origin()}}, home_);
  // Waiting for 'asked' ensures the save call was issued before the test looks for the dialog.
  ASSERT_TRUE(service.wait_for("asked").has_value()) << host.error_output();
  // A separate X connection to the same DISPLAY the host uses.
  XWindows x;
  // Titles are matched exactly against viewable top-level windows only.
  ASSERT_TRUE(x.wait_for("Guardar archivo", 20s).has_value()) << "the save dialog did not open";
  const auto window = x.wait_for("Quelmora", 5s);
  ASSERT_TRUE(window.has_value());
  // The close goes to the main window, not to the dialog, so the command is still waiting when the
  // window's loop ends.
  x.request_close(*window);

  const auto code = host.wait(30s);
  ASSERT_TRUE(code.has_value()) << "the host did not end after its window was closed";
  EXPECT_EQ(*code, 0) << host.error_output();
}

// The person's answer to the dialog crosses the window's closing: the file is written and the
// command answers after the window's loop has ended. That answer has no page left to go to; the
// host drops it on its own thread and ends cleanly.
TEST_F(WindowTest, ClosingTheWindowWhileASaveRunsEndsCleanlyAndTheFileIsWhole) {
  PageServer service;
  const auto saved = home_ / "cierre.csv";
  service.page("/", page("", R"JS(
    window.__QUELMORA__.invoke('save_file_with_dialog', { suggestedName: 'cierre.csv', contentsBase64: 'TWFu' })
      .then((value) => report('answered', value), (error) => report('answered', error.message));
    // Calls are taken in order: once this one is answered, the host has the save.
    await window.__QUELMORA__.invoke('app_version', {});
    await report('asked', true);
  )JS"));
  // The target lies inside home_, so TearDown removes it once the checks are done.
  HostRun host(QUELMORA_TEST_HOST_BINARY, {},
               {{"QUELMORA_SERVICE_ORIGIN", service.origin()},
                {"QUELMORA_TEST_SAVE_DIALOG", saved.string()},
                {"QUELMORA_TEST_SAVE_DIALOG_HOLD", "1"}},
               home_);
  ASSERT_TRUE(service.wait_for("asked").has_value()) << host.error_output();
  XWindows x;
  const auto window = x.wait_for("Quelmora", 20s);
  ASSERT_TRUE(window.has_value());
  // The close is sent only after 'asked', which by the page's ordering means the host already
  // holds the save.
  x.request_close(*window);

  const auto code = host.wait(30s);
  ASSERT_TRUE(code.has_value()) << "the host did not end after its window was closed";
  EXPECT_EQ(*code, 0) << host.error_output();
  // The file's full contents must be there despite the close.
  EXPECT_EQ(read_file(saved), "Man");
  // If 'answered' were present, the late answer would have reached the page after its window had
  // closed.
  EXPECT_FALSE(service.reports().contains("answered")) << "an answer reached the page after its window had closed";
}

// DISPLAY and WAYLAND_DISPLAY are passed as empty strings. SetUp still demands a display, so this
// test too runs under one, and only the host is denied it.
TEST_F(WindowTest, WithoutADisplayTheHostSaysWhyAndFails) {
  HostRun host(QUELMORA_HOST_BINARY, {}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, home_);
  const auto code = host.wait(20s);
  ASSERT_TRUE(code.has_value());
  // Any nonzero code passes; the stderr message is what names the reason.
  EXPECT_NE(*code, 0);
  EXPECT_NE(host.error_output().find("error while running quelmora desktop: cannot open the display"),
            std::string::npos)
      << host.error_output();
}

}  // namespace
