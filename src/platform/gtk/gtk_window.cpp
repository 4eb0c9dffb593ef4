/*
 * Runs the host's one window: a GTK toplevel holding a WebKit view that loads the launch address,
 * serves the local scheme from LocalScheme, and passes bridge messages from an isolated script
 * world to Bridge. Each bridge answer goes back as a PendingReply, delivered on the window's
 * thread, and is dropped once the shared ReplyGate closes. run() builds everything in order,
 * blocks in gtk_main, then closes the gate and destroys the window if it is still there before
 * returning the process control's exit code.
 */
#include "platform/gtk/gtk_window.hpp"

#include <webkit2/webkit2.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "lib/origin_access.hpp"

namespace quelmora {
namespace {

// Whether the page can still take answers. Closed, on the window's thread, once the window is gone
// or its loop has ended; answers that come after that are dropped.
struct ReplyGate {
  // Read and written only on the window's thread, so it needs no lock.
  bool open = true;
};

// What the bridge's message handler needs; freed with the handler.
struct BridgeLink {
  const Bridge* bridge;
  // Shared with every PendingReply, so the gate outlives run() for as long as an answer is still
  // queued.
  std::shared_ptr<ReplyGate> gate;
};

// One bridge call's answer, on its way to the window's thread from whichever thread finished it.
struct PendingReply {
  // Both reply and context carry a reference taken in on_bridge_message; deliver_reply drops them.
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  Outcome outcome;
  std::shared_ptr<ReplyGate> gate;
};

gboolean deliver_reply(gpointer data) {
  // Takes ownership of the heap PendingReply made by the bridge callback, so every path frees it.
  std::unique_ptr<PendingReply> pending(static_cast<PendingReply*>(data));
  if (!pending->gate->open) {
    // Nobody left to answer. Letting the reply go would make WebKit answer the page with an error,
    // and a page still winding down would act on it; the process is ending, so it is kept.
    g_object_unref(pending->context);
    return G_SOURCE_REMOVE;
  } else if (const auto* value = std::get_if<nlohmann::ordered_json>(&pending->outcome)) {
    // One line with no indentation; invalid UTF-8 in strings is replaced rather than thrown as an
    // error.
    const std::string text = value->dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    JSCValue* result = jsc_value_new_string(pending->context, text.c_str());
    webkit_script_message_reply_return_value(pending->reply, result);
    g_object_unref(result);
  } else {
    webkit_script_message_reply_return_error_message(pending->reply,
                                                     std::get<CommandError>(pending->outcome).message.c_str());
  }
  webkit_script_message_reply_unref(pending->reply);
  g_object_unref(pending->context);
  return G_SOURCE_REMOVE;
}

// At once on the window's thread while it runs its loop; from anywhere else, queued for that loop.
// Never g_main_context_invoke: when the loop is not running (the window has closed) it would run
// the answer on the worker itself, and GTK and WebKit belong to the window's thread alone.
void to_window_thread(PendingReply* pending) {
  // True only on a thread that holds the default context, which is the window's thread inside
  // gtk_main, including answers given synchronously within on_bridge_message.
  if (g_main_context_is_owner(g_main_context_default())) {
    deliver_reply(pending);
  } else {
    // Run later by the default context, either in gtk_main or in the draining loops after it ends,
    // and always on the window's thread.
    g_idle_add_full(G_PRIORITY_DEFAULT, deliver_reply, pending, nullptr);
  }
}

gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                           gpointer data) {
  const auto* link = static_cast<const BridgeLink*>(data);
  // Messages that arrive while the window is closing are refused at once, without reaching the
  // bridge.
  if (!link->gate->open) {
    webkit_script_message_reply_return_error_message(reply, "Quelmora se está cerrando.");
    return TRUE;
  }
  if (!jsc_value_is_string(value)) {
    webkit_script_message_reply_return_error_message(reply, "El mensaje del puente no es válido.");
    return TRUE;
  }
  gchar* text = jsc_value_to_string(value);
  const std::string message(text);
  g_free(text);
  // Kept alive past this handler, because the bridge may answer later and from another thread.
  webkit_script_message_reply_ref(reply);
  JSCContext* context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
  // The lambda holds its own copy of the gate, so whichever thread finishes the call can queue the
  // answer safely.
  link->bridge->handle_message(message, [reply, context, gate = link->gate](Outcome outcome) {
    to_window_thread(new PendingReply{reply, context, std::move(outcome), gate});
  });
  return TRUE;
}

void serve_local_scheme(WebKitURISchemeRequest* request, gpointer data) {
  const auto* scheme = static_cast<const LocalScheme*>(data);
  const gchar* raw_path = webkit_uri_scheme_request_get_path(request);
  // Percent-escapes are decoded, so "/a%20b" becomes "/a b"; a missing path, or a null result from
  // a malformed escape, becomes the empty path.
  gchar* decoded = g_uri_unescape_string(raw_path ? raw_path : "", nullptr);
  const std::string path = decoded ? decoded : "";
  g_free(decoded);

  SchemeResponse answer;
  try {
    answer = scheme->serve(path);
  } catch (const std::exception& error) {
    // An exception from serve() becomes a failed request and never reaches WebKit.
    GError* failure = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, error.what());
    webkit_uri_scheme_request_finish_error(request, failure);
    g_error_free(failure);
    return;
  }
  // The memory stream reads this string's bytes in place, so the string is attached to the stream
  // and deleted when the stream is finalised.
  auto* body = new std::string(std::move(answer.body));
  GInputStream* stream = g_memory_input_stream_new_from_data(body->data(), static_cast<gssize>(body->size()),
                                                             nullptr);
  g_object_set_data_full(G_OBJECT(stream), "quelmora-body", body,
                         [](gpointer bytes) { delete static_cast<std::string*>(bytes); });
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(body->size()));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, answer.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", answer.content_type.c_str());
  if (!answer.content_security_policy.empty()) {
    soup_message_headers_append(headers, "Content-Security-Policy", answer.content_security_policy.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  // Only this function's references are released here.
  g_object_unref(response);
  g_object_unref(stream);
}

}  // namespace

void apply_window_settings(GtkWindow* window, const WindowSettings& settings) {
  const std::string title(settings.title);
  gtk_window_set_title(window, title.c_str());
  gtk_window_set_default_size(window, settings.width, settings.height);
  // Zero-filled, so with GDK_HINT_MIN_SIZE GTK reads only the two minimum fields.
  GdkGeometry limits{};
  limits.min_width = settings.min_width;
  limits.min_height = settings.min_height;
  gtk_window_set_geometry_hints(window, nullptr, &limits, GDK_HINT_MIN_SIZE);
  gtk_window_set_position(window, settings.centred ? GTK_WIN_POS_CENTER : GTK_WIN_POS_NONE);
  gtk_window_set_resizable(window, settings.resizable);
  gtk_window_set_decorated(window, settings.decorated);
  gtk_window_set_deletable(window, settings.closable);
  gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_NORMAL);  // minimisable and maximisable
  gtk_window_set_skip_taskbar_hint(window, !settings.in_taskbar);
  gtk_window_set_keep_above(window, settings.always_on_top);
  gtk_window_set_keep_below(window, settings.always_on_bottom);
  gtk_window_set_accept_focus(window, TRUE);
  gtk_window_set_focus_on_map(window, settings.focused);
  // Requested before the window is shown; GTK applies them when the window is mapped.
  if (settings.maximised) gtk_window_maximize(window);
  if (settings.full_screen) gtk_window_fullscreen(window);

  // Shown before the page paints; opaque.
  const auto colour = g_strdup_printf("window { background-color: #%02X%02X%02X; }", settings.background.red,
                                      settings.background.green, settings.background.blue);
  // With background {18, 52, 86} the rule reads "window { background-color: #123456; }".
  // Application priority lets it override the theme.
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, colour, -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The style context keeps its own reference, so the provider stays in use.
  g_object_unref(css);
  g_free(colour);
}

int GtkWindowBackend::run(const WindowLaunch& launch) {
  WebKitWebContext* context = webkit_web_context_get_default();
  const std::string scheme(kLocalScheme);
  // The LocalScheme is kept as a bare pointer with no destroy function, so the launch must outlive
  // every request the view makes.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve_local_scheme,
                                         const_cast<LocalScheme*>(&launch.local_scheme), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  const std::string handler(kBridgeHandlerName);
  const std::string world(kBridgeWorldName);
  // Registered in the bridge's world, so the handler is offered to scripts in that world and not
  // to the page's main world.
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(content, handler.c_str(),
                                                                              world.c_str())) {
    throw std::runtime_error("the bridge's message handler could not be registered");
  }
  // The detailed signal delivers only messages sent to this handler.
  const std::string signal = "script-message-with-reply-received::" + handler;
  const auto gate = std::make_shared<ReplyGate>();
  // The destroy function frees the BridgeLink when the handler is disconnected; the Bridge itself
  // is only pointed to.
  g_signal_connect_data(content, signal.c_str(), G_CALLBACK(on_bridge_message), new BridgeLink{&launch.bridge, gate},
                        +[](gpointer link, GClosure*) { delete static_cast<BridgeLink*>(link); }, GConnectFlags{});

  WebKitUserScript* page = webkit_user_script_new(launch.scripts.page.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                  WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, page);
  webkit_user_script_unref(page);
  std::vector<const gchar*> allow;
  for (const auto& pattern : launch.scripts.relay_allow_list) allow.push_back(pattern.c_str());
  // WebKit expects a null-terminated array; the patterns point into the launch, which stays alive
  // for the whole call.
  allow.push_back(nullptr);
  // The relay runs in the isolated world and only on pages that match the allow list, while the
  // page script runs in the main world.
  WebKitUserScript* relay = webkit_user_script_new_for_world(
      launch.scripts.relay.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
      world.c_str(), allow.data(), nullptr);
  webkit_user_content_manager_add_script(content, relay);
  webkit_user_script_unref(relay);

  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
  // The view holds its own reference to the content manager.
  g_object_unref(content);
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  // Each channel is scaled from 0–255 to 0–1, so 18 becomes about 0.071; alpha 1.0 keeps the view
  // opaque until the page paints.
  const GdkRGBA background{launch.settings.background.red / 255.0, launch.settings.background.green / 255.0,
                           launch.settings.background.blue / 255.0, 1.0};
  webkit_web_view_set_background_color(view, &background);
  // One window for the whole life of the host: requests for new windows are declined.
  g_signal_connect(view, "create",
                   G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* { return nullptr; }),
                   nullptr);

  // The watcher sees the view before any window exists or any page has loaded.
  if (watch_view_) watch_view_(view, process_);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  window_ = GTK_WINDOW(window);
  apply_window_settings(window_, launch.settings);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  // Clears window_ so later code sees that the window is gone. It quits the loop only while the
  // loop runs, so the destroy at the end of run() does not call gtk_main_quit outside gtk_main.
  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     static_cast<GtkWindowBackend*>(self)->window_ = nullptr;
                     if (gtk_main_level() > 0) gtk_main_quit();
                   }),
                   this);
  // The bare gate pointer stays valid: the window is destroyed, at the latest just below, while
  // run() still holds the gate.
  g_signal_connect(window, "destroy",
                   G_CALLBACK(+[](GtkWidget*, gpointer open) { static_cast<ReplyGate*>(open)->open = false; }),
                   gate.get());

  webkit_web_view_load_uri(view, launch.address.c_str());
  gtk_widget_show_all(window);
  if (launch.settings.focused) gtk_window_present(window_);

  // Returns after the window's destroy handler or GtkProcessControl::exit calls gtk_main_quit.
  gtk_main();

  // Also covers a loop ended by exit() while the window still stands, so replies still queued
  // after this point are dropped.
  gate->open = false;
  // A null window_ means the user already closed the window; otherwise destroying it here fires
  // both destroy handlers.
  if (window_ != nullptr) gtk_widget_destroy(window);
  // 0 unless exit() stored a different code.
  return process_.exit_code();
}

}  // namespace quelmora
