/*
 * Lets the host measure cold start: it hooks the view's "load-changed" signal with a
 * heap-allocated FirstPaint record. The first finished load runs a script that waits two animation
 * frames. The script's completion then prints the milliseconds since `started` and ends the
 * process with code 0 through ProcessControl.
 */
#include "first_paint_exit.hpp"

#include <cstdio>

namespace quelmora::testing {
namespace {

struct FirstPaint {
  ProcessControl* process;
  std::chrono::steady_clock::time_point started;
  // Cleared on the first finished load, so later loads and navigations start no second
  // measurement.
  bool armed = true;
};

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* watch = static_cast<FirstPaint*>(data);
  // Only WEBKIT_LOAD_FINISHED counts; the started, redirected and committed events are ignored.
  if (event != WEBKIT_LOAD_FINISHED || !watch->armed) return;
  watch->armed = false;
  // Two animation frames after the load: the page has been painted at least once.
  webkit_web_view_call_async_javascript_function(
      view, "await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))); return 1;", -1,
      nullptr, nullptr, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer user) {
        auto* w = static_cast<FirstPaint*>(user);
        // A script that fails yields null and its error is dropped; the time is printed and the
        // process ends either way.
        if (JSCValue* done = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result,
                                                                                   nullptr)) {
          g_object_unref(done);
        }
        const auto elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - w->started);
        std::printf("first-paint-ms %.1f\n", elapsed.count());
        // Flushed before ending, so the line reaches a reader whatever way the process ends.
        std::fflush(stdout);
        w->process->exit(0);
      },
      watch);
}

}  // namespace

void exit_after_first_paint(WebKitWebView* view, ProcessControl& process, std::chrono::steady_clock::time_point started) {
  // Lives as long as the view: it is freed with it.
  auto* watch = new FirstPaint{.process = &process, .started = started, .armed = true};
  // GObject calls the destroy notify when the handler is disconnected, which happens when the view
  // is finalized; that frees the record.
  g_signal_connect_data(view, "load-changed", G_CALLBACK(on_load_changed), watch,
                        +[](gpointer data, GClosure*) { delete static_cast<FirstPaint*>(data); },
                        GConnectFlags{});
}

}  // namespace quelmora::testing
