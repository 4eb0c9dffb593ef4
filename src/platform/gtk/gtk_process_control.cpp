/*
 * Ends or replaces the running instance. exit() stores the code that exit_code() later reports and
 * leaves the GTK loop. restart() spawns this same executable with the saved arguments and then
 * exits with 0.
 */
#include "platform/gtk/gtk_process_control.hpp"

#include <gtk/gtk.h>

#include <filesystem>
#include <stdexcept>

namespace quelmora {

void GtkProcessControl::exit(int code) {
  exit_code_ = code;
  gtk_main_quit();
}

void GtkProcessControl::restart() {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) throw std::runtime_error("cannot find the running program: " + error.message());
  std::vector<gchar*> argv;
  const std::string program = self.string();
  argv.push_back(const_cast<gchar*>(program.c_str()));
  for (const auto& argument : arguments_) argv.push_back(const_cast<gchar*>(argument.c_str()));
  argv.push_back(nullptr);
  GError* spawn_error = nullptr;
  // No shell is involved: the arguments are passed as they are.
  if (!g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &spawn_error)) {
    std::string description = spawn_error ? spawn_error->message : "the new instance did not start";
    g_clear_error(&spawn_error);
    throw std::runtime_error(description);
  }
  // Reached only after the spawn succeeded; any failure above throws, and this instance keeps
  // running.
  exit(0);
}

}  // namespace quelmora
