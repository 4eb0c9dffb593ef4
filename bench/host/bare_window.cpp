// The web engine alone: a GTK window with a web view that loads the interface build from disk
// under the same scheme and address as the host, and ends after its first paint.
//
//   host_bare_window <ui dist folder>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// The UI folder from the command line. serve reads files relative to it.
std::filesystem::path root;
// Set during static initialisation, before main runs, so the printed time counts from program
// start.
const auto started = std::chrono::steady_clock::now();

void serve(WebKitURISchemeRequest* request, gpointer) {
  std::string path = webkit_uri_scheme_request_get_path(request);
  // An empty path or "/" serves index.html. Any path that is not a regular file under root also
  // falls back to index.html.
  if (path.empty() || path == "/") path = "/index.html";
  auto file = root / path.substr(1);
  if (!std::filesystem::is_regular_file(file)) file = root / "index.html";
  std::ifstream in(file, std::ios::binary);
  // The body lives on the heap because the memory stream keeps the pointer without copying it (its
  // destroy function is nullptr). It is attached to the stream as data, so it is deleted when the
  // stream is finalised.
  auto* body = new std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  GInputStream* stream = g_memory_input_stream_new_from_data(body->data(), static_cast<gssize>(body->size()), nullptr);
  g_object_set_data_full(G_OBJECT(stream), "body", body, [](gpointer b) { delete static_cast<std::string*>(b); });
  const auto ext = file.extension().string();
  // The content type comes only from the extension. Anything other than .html, .js or .css is sent
  // as application/octet-stream.
  const char* type = ext == ".html" ? "text/html" : ext == ".js" ? "text/javascript" : ext == ".css" ? "text/css"
                                                                                                      : "application/octet-stream";
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(body->size()));
  webkit_uri_scheme_response_set_content_type(response, type);
  webkit_uri_scheme_request_finish_with_response(request, response);
  // Drops only the references this function took, after the request has been finished with the
  // response.
  g_object_unref(response);
  g_object_unref(stream);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || !gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "usage: host_bare_window <ui dist folder> (needs a display)\n");
    return 2;
  }
  root = argv[1];
  WebKitWebContext* context = webkit_web_context_get_default();
  // The scheme is registered on the default context and marked secure and CORS-enabled before the
  // view is created with that context.
  webkit_web_context_register_uri_scheme(context, "quelmora", serve, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "quelmora");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "quelmora");
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1366, 820);
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  // The unary + turns the captureless lambdas into plain function pointers. When loading finishes,
  // the script waits two animation frames. The callback then prints the first-paint-ms line that
  // cold_start looks for and quits the main loop, which ends the program.
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent event, gpointer) {
                     if (event != WEBKIT_LOAD_FINISHED) return;
                     webkit_web_view_call_async_javascript_function(
                         v, "await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))); return 1;",
                         -1, nullptr, nullptr, nullptr, nullptr,
                         +[](GObject*, GAsyncResult*, gpointer) {
                           const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - started;
                           std::printf("first-paint-ms %.1f\n", elapsed.count());
                           std::fflush(stdout);
                           gtk_main_quit();
                         },
                         nullptr);
                   }),
                   nullptr);
  // The load starts here. main then blocks in gtk_main until the paint callback quits.
  webkit_web_view_load_uri(view, "quelmora://app/");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
