// The Linux seams inside this process, on a real GTK display.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "lib/identity.hpp"
#include "platform/gtk/gtk_save_dialog.hpp"
#include "platform/gtk/gtk_window.hpp"

namespace quelmora {
namespace {

namespace fs = std::filesystem;

// Runs every pending event on the default GLib main context without blocking, then sleeps 5 ms,
// and repeats until done() is true or the limit passes. A timeout returns silently, so callers
// must check their condition again afterwards. The condition is tested before each round, so one
// that already holds returns at once. GTK only draws and delivers responses while this thread
// iterates the context, which is why the tests pump instead of simply waiting.
void pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done() && std::chrono::steady_clock::now() < until) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Returns the last visible file chooser dialog among the top-level windows, or nullptr if there is
// none. A chooser that has been hidden but not yet freed is skipped, so it counts as gone.
GtkFileChooser* open_chooser() {
  GtkFileChooser* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item != nullptr; item = item->next) {
    if (GTK_IS_FILE_CHOOSER_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data))) {
      found = GTK_FILE_CHOOSER(item->data);
    }
  }
  // Only the list is freed. gtk_window_list_toplevels does not reference its elements, so the
  // windows themselves are not unreferenced.
  g_list_free(windows);
  return found;
}

// Checks that apply_window_settings with kMainWindow sets every property shown here on a fresh
// top-level window.
TEST(GtkWindowSettings, TheMainWindowGetsItsTitleSizesColourAndFlags) {
  GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(widget);
  apply_window_settings(window, kMainWindow);

  EXPECT_STREQ(gtk_window_get_title(window), "Quelmora");
  int width = 0;
  int height = 0;
  gtk_window_get_default_size(window, &width, &height);
  EXPECT_EQ(width, 1366);
  EXPECT_EQ(height, 820);
  GtkWindowPosition position;
  g_object_get(window, "window-position", &position, nullptr);
  EXPECT_EQ(position, GTK_WIN_POS_CENTER);
  EXPECT_TRUE(gtk_window_get_resizable(window));
  EXPECT_TRUE(gtk_window_get_decorated(window));
  EXPECT_TRUE(gtk_window_get_deletable(window));
  EXPECT_FALSE(gtk_window_get_skip_taskbar_hint(window));
  EXPECT_TRUE(gtk_window_get_accept_focus(window));
  EXPECT_TRUE(gtk_window_get_focus_on_map(window));
  EXPECT_EQ(gtk_window_get_type_hint(window), GDK_WINDOW_TYPE_HINT_NORMAL);

  // gtk_style_context_get hands back a newly allocated GdkRGBA that the caller must release with
  // gdk_rgba_free. Its components run from 0 to 1, so they are scaled by 255 and allowed 0.5
  // either way. For example, red must come to 250 (0xFA), within rounding.
  GdkRGBA* colour = nullptr;
  gtk_style_context_get(gtk_widget_get_style_context(widget), GTK_STATE_FLAG_NORMAL, "background-color", &colour,
                        nullptr);
  ASSERT_NE(colour, nullptr);
  EXPECT_NEAR(colour->red * 255, 0xFA, 0.5);
  EXPECT_NEAR(colour->green * 255, 0xFA, 0.5);
  EXPECT_NEAR(colour->blue * 255, 0xF8, 0.5);
  EXPECT_DOUBLE_EQ(colour->alpha, 1.0);
  gdk_rgba_free(colour);

  // The minimum size holds even when something asks for less.
  gtk_widget_show(widget);
  // Asks for 300×200, below the minimum, then pumps for up to 1 s until the width moves off 1366.
  // If the request is clamped and the width never changes, the loop simply runs out its second
  // before the checks.
  gtk_window_resize(window, 300, 200);
  pump_until([&] {
    int w = 0;
    int h = 0;
    gtk_window_get_size(window, &w, &h);
    return w != 1366;
  }, std::chrono::seconds(1));
  gtk_window_get_size(window, &width, &height);
  EXPECT_GE(width, 1024);
  EXPECT_GE(height, 640);
  // The window must stay unmaximized, so the size checks above measure the minimum constraint and
  // not a maximized window.
  EXPECT_FALSE(gtk_window_is_maximized(window));
  gtk_widget_destroy(widget);
}

// Gives each test its own folder under the temp directory, named with the process id so parallel
// test processes stay apart. TearDown removes the folder and everything in it.
class GtkSaveDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("quelmora-gtk-save-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Asks on a worker, as the save command does, and lets the test act on the dialog that opens.
  SaveDialogAnswer ask_and(GtkSaveDialog& dialog, const SaveDialogRequest& request,
                           const std::function<void(GtkFileChooser*)>& act) {
    // dialog.ask blocks until the dialog is answered, so it runs on a std::async worker while this
    // thread keeps pumping GTK. The lambda captures by reference, which is fine because the future
    // is waited on before this function returns.
    auto answer = std::async(std::launch::async, [&] { return dialog.ask(request); });
    GtkFileChooser* chooser = nullptr;
    pump_until([&] { return (chooser = open_chooser()) != nullptr; });
    EXPECT_NE(chooser, nullptr) << "no dialog opened";
    // Pumps for 100 ms with a condition that never becomes true, so the dialog is fully shown
    // before the test acts on it.
    pump_until([] { return false; }, std::chrono::milliseconds(100));  // as long as a person takes to look
    // Acts only if a chooser appeared. Otherwise the failure is already recorded, and the recovery
    // below still collects the worker's answer.
    if (chooser != nullptr) act(chooser);
    // A zero-length wait_for polls whether the worker has answered, without blocking the thread
    // that must keep pumping.
    const auto answered = [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
    pump_until(answered);
    EXPECT_TRUE(answered()) << "the worker got no answer";
    // If the worker is still waiting, any remaining chooser is destroyed and pumping resumes, so
    // answer.get() cannot block forever. A destroyed dialog answers SaveVanished, as the third
    // test shows.
    if (!answered()) {
      if (GtkFileChooser* left = open_chooser()) gtk_widget_destroy(GTK_WIDGET(left));
      pump_until(answered);
    }
    return answer.get();
  }

  fs::path folder_;
  // The callable always yields nullptr, so no test here gives the dialog a parent window.
  GtkSaveDialog dialog_{[] { return static_cast<GtkWindow*>(nullptr); }};
};

// Checks what the chooser offers: the suggested name, the named filter and overwrite confirmation.
// It then accepts a non-ASCII name in the test folder and expects that path back as a SaveChosen.
TEST_F(GtkSaveDialogTest, OffersTheNameAndFilterAndAnswersTheChosenPath) {
  const SaveDialogRequest request{.suggested_name = "datos-cliente-7.json",
                                  .filter = SaveFilter{.label = "Archivo JSON", .pattern = "json"}};
  const auto answer = ask_and(dialog_, request, [&](GtkFileChooser* chooser) {
    gchar* name = gtk_file_chooser_get_current_name(chooser);
    EXPECT_STREQ(name, "datos-cliente-7.json");
    g_free(name);
    GtkFileFilter* filter = gtk_file_chooser_get_filter(chooser);
    ASSERT_NE(filter, nullptr);
    EXPECT_STREQ(gtk_file_filter_get_name(filter), "Archivo JSON");
    EXPECT_TRUE(gtk_file_chooser_get_do_overwrite_confirmation(chooser));
    // After the folder changes, pumps for 300 ms so the chooser handles the change before the name
    // is set and the dialog is accepted.
    gtk_file_chooser_set_current_folder(chooser, folder_.c_str());
    pump_until([] { return false; }, std::chrono::milliseconds(300));
    // The accented name exercises UTF-8 file names, which depend on the LC_ALL setting made in
    // main.
    gtk_file_chooser_set_current_name(chooser, "exportación.json");
    gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
  });
  ASSERT_TRUE(std::holds_alternative<SaveChosen>(answer));
  EXPECT_EQ(std::get<SaveChosen>(answer).path, folder_ / "exportación.json");
  // display is the plain string form of the same path.
  EXPECT_EQ(std::get<SaveChosen>(answer).display, (folder_ / "exportación.json").string());
  // After accepting, no visible chooser may remain.
  EXPECT_EQ(open_chooser(), nullptr) << "the dialog stayed open";
}

// With no filter in the request, the chooser has neither a current filter nor any listed filters.
// g_slist_free on the empty (null) list does nothing.
TEST_F(GtkSaveDialogTest, ANameWithoutExtensionHasNoFilterAndCancelAnswersCancelled) {
  const auto answer = ask_and(dialog_, {.suggested_name = "cierre", .filter = std::nullopt}, [](GtkFileChooser* c) {
    EXPECT_EQ(gtk_file_chooser_get_filter(c), nullptr);
    GSList* filters = gtk_file_chooser_list_filters(c);
    EXPECT_EQ(filters, nullptr);
    g_slist_free(filters);
    gtk_dialog_response(GTK_DIALOG(c), GTK_RESPONSE_CANCEL);
  });
  EXPECT_TRUE(std::holds_alternative<SaveCancelled>(answer));
}

// Destroying the dialog without a response answers SaveVanished, not SaveCancelled.
TEST_F(GtkSaveDialogTest, ADialogThatGoesAwayWithoutAnswerVanishes) {
  const auto destroyed = ask_and(dialog_, {.suggested_name = "a.pdf", .filter = std::nullopt},
                                 [](GtkFileChooser* c) { gtk_widget_destroy(GTK_WIDGET(c)); });
  EXPECT_TRUE(std::holds_alternative<SaveVanished>(destroyed));

  // When the window's loop ends, open dialogs and later requests answer the same way.
  const auto closed = ask_and(dialog_, {.suggested_name = "b.pdf", .filter = std::nullopt},
                              [this](GtkFileChooser*) { dialog_.close_all(); });
  // close_all is called from the test thread while a dialog is open. That request answers
  // SaveVanished.
  EXPECT_TRUE(std::holds_alternative<SaveVanished>(closed));
  // This ask runs directly on the test thread with no pumping, so after close_all a request
  // answers SaveVanished without waiting on any dialog.
  EXPECT_TRUE(std::holds_alternative<SaveVanished>(dialog_.ask({.suggested_name = "c.pdf", .filter = std::nullopt})));
}

}  // namespace
}  // namespace quelmora

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing runs before GTK starts, so listing tests works without a display.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();  // listing needs no display
  // File names are UTF-8 on every desktop; the bare C locale of a test runner would make GTK refuse them.
  setenv("LC_ALL", "C.UTF-8", 1);
  // The file chooser remembers folders in the desktop's settings store; a test runner has none.
  setenv("GSETTINGS_BACKEND", "memory", 1);
  // gtk_init_check returns false, instead of aborting, when no display can be opened.
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "these tests need a display: run them under xvfb-run -a\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}
