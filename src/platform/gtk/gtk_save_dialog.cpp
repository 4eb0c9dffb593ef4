#include "platform/gtk/gtk_save_dialog.hpp"

#include <future>

#include "lib/utf8.hpp"

namespace quelmora {

struct GtkSaveDialog::Pending {
  GtkSaveDialog* owner;
  SaveDialogRequest request;
  std::promise<SaveDialogAnswer> answer;
  bool answered = false;

  // After its answer a dialog no longer needs the object that opened it, which may be gone by
  // the time the dialog itself is destroyed.
  void forget_owner(GtkWidget* dialog) {
    if (owner == nullptr) return;
    std::lock_guard lock(owner->mutex_);
    owner->open_.erase(dialog);
    owner = nullptr;
  }

  void settle(SaveDialogAnswer value) {
    if (answered) return;
    answered = true;
    answer.set_value(std::move(value));
  }
};

namespace {

SaveDialogAnswer chosen_answer(GtkFileChooser* chooser) {
  GFile* file = gtk_file_chooser_get_file(chooser);
  if (file == nullptr) return SaveNotAPath{"el diálogo no entregó ninguna ubicación"};
  SaveDialogAnswer answer;
  if (gchar* path = g_file_get_path(file)) {
    answer = SaveChosen{.path = std::filesystem::path(path), .display = to_valid_utf8(path)};
    g_free(path);
  } else {
    gchar* uri = g_file_get_uri(file);
    answer = SaveNotAPath{"la ubicación " + to_valid_utf8(uri ? uri : "") + " no es una carpeta de este equipo"};
    g_free(uri);
  }
  g_object_unref(file);
  return answer;
}

}  // namespace

GtkSaveDialog::~GtkSaveDialog() {
  std::set<GtkWidget*> open;
  {
    std::lock_guard lock(mutex_);
    open.swap(open_);
  }
  for (GtkWidget* dialog : open) gtk_widget_destroy(dialog);
}

SaveDialogAnswer GtkSaveDialog::ask(const SaveDialogRequest& request) {
  auto* pending = new Pending{.owner = this, .request = request, .answer = {}, .answered = false};
  auto future = pending->answer.get_future();
  {
    std::lock_guard lock(mutex_);
    if (closed_) {
      delete pending;
      return SaveVanished{};
    }
    // Queued for the window's thread, never run on this worker, even while the loop is not running
    // (as g_main_context_invoke would). Queued under the lock: close_all() either comes first and
    // this request answers at once, or it finds the request in the queue when it empties it.
    g_idle_add_full(G_PRIORITY_DEFAULT, &GtkSaveDialog::open_on_main, pending, nullptr);
  }
  try {
    return future.get();
  } catch (const std::future_error&) {
    return SaveVanished{};
  }
}

gboolean GtkSaveDialog::open_on_main(gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  GtkSaveDialog* self = pending->owner;
  {
    std::lock_guard lock(self->mutex_);
    if (self->closed_) {
      pending->settle(SaveVanished{});
      delete pending;
      return G_SOURCE_REMOVE;
    }
  }
  GtkWidget* dialog = gtk_file_chooser_dialog_new("Guardar archivo", self->parent_ ? self->parent_() : nullptr,
                                                  GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancelar", GTK_RESPONSE_CANCEL,
                                                  "_Guardar", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_current_name(chooser, pending->request.suggested_name.c_str());
  if (pending->request.filter) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, pending->request.filter->label.c_str());
    gtk_file_filter_add_pattern(filter, ("*." + pending->request.filter->pattern).c_str());
    gtk_file_chooser_add_filter(chooser, filter);
    gtk_file_chooser_set_filter(chooser, filter);
  }
  {
    std::lock_guard lock(self->mutex_);
    self->open_.insert(dialog);
  }
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* widget, gint response, gpointer user) {
                     auto* p = static_cast<Pending*>(user);
                     if (response == GTK_RESPONSE_ACCEPT) {
                       p->settle(chosen_answer(GTK_FILE_CHOOSER(widget)));
                     } else {
                       p->settle(SaveCancelled{});
                     }
                     p->forget_owner(GTK_WIDGET(widget));
                     // Destroyed once the dialog's own handlers of this answer have run.
                     gtk_widget_hide(GTK_WIDGET(widget));
                     g_idle_add(+[](gpointer dead) {
                                  gtk_widget_destroy(GTK_WIDGET(dead));
                                  g_object_unref(dead);
                                  return G_SOURCE_REMOVE;
                                },
                                g_object_ref(widget));
                   }),
                   pending);
  // A dialog destroyed without an answer (its window went away) leaves the worker an answer too.
  g_signal_connect(dialog, "destroy", G_CALLBACK(+[](GtkWidget* widget, gpointer user) {
                     auto* p = static_cast<Pending*>(user);
                     p->forget_owner(widget);
                     p->settle(SaveVanished{});
                     delete p;
                   }),
                   pending);
  gtk_widget_show(dialog);
  gtk_window_present(GTK_WINDOW(dialog));
  return G_SOURCE_REMOVE;
}

void GtkSaveDialog::close_all() {
  std::set<GtkWidget*> open;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    open.swap(open_);
  }
  for (GtkWidget* dialog : open) gtk_widget_destroy(dialog);
  // Requests already queued for the loop answer that the dialog vanished.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

}  // namespace quelmora
