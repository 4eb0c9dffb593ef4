/*
 * Opens an address with the desktop's default application through GIO; a failed launch throws,
 * with GIO's message or a fallback text.
 */
#include "platform/gtk/gtk_url_opener.hpp"

#include <gio/gio.h>

#include <stdexcept>

namespace quelmora {

void GtkUrlOpener::open(const std::string& address) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error)) {
    std::string description = error ? error->message : "no application opens this address";
    g_clear_error(&error);
    throw std::runtime_error(description);
  }
}

}  // namespace quelmora
