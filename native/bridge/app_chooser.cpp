// The application chooser: GTK's chooser dialog listing every application, modal on the active
// window. It answers from its signals, without a loop of its own, exactly once however it ends:
// Select, Cancel, Escape, or destruction together with its window.
#include <gio/gdesktopappinfo.h>
#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "bridge/active_window.h"
#include "bridge/bridge_call.h"
#include "bridge/main_thread.h"
#include "bridge/tx_bridge.h"

namespace tandemix::bridge {

namespace {

struct Choice : PendingCall {
  std::string path;  // the chosen entry's path; empty when cancelled
};

// What the dialog's signals share; freed with the dialog.
struct Chooser {
  std::shared_ptr<Choice> choice;
  bool answered = false;

  void answer(std::string path) {
    if (answered) return;
    answered = true;
    choice->path = std::move(path);
    choice->outcome.status = choice->path.empty() ? TX_CANCELLED : TX_OK;
    choice->done.signal();
  }
};

std::string chosen_entry(GtkAppChooser* chooser) {
  GAppInfo* app = gtk_app_chooser_get_app_info(chooser);
  if (!app) return {};
  std::string path;
  if (G_IS_DESKTOP_APP_INFO(app)) {
    if (const char* file = g_desktop_app_info_get_filename(G_DESKTOP_APP_INFO(app))) path = file;
  }
  g_object_unref(app);
  return path;
}

void on_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* chooser = static_cast<Chooser*>(data);
  chooser->answer(response == GTK_RESPONSE_OK ? chosen_entry(GTK_APP_CHOOSER(dialog)) : std::string());
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void on_destroy(GtkWidget*, gpointer data) { static_cast<Chooser*>(data)->answer({}); }

void free_chooser(gpointer data, GClosure*) { delete static_cast<Chooser*>(data); }

// Main thread: shows the dialog; the signals answer later.
void show_chooser(const std::shared_ptr<Choice>& choice) {
  GtkWindow* parent = active_window();
  GtkWidget* dialog = gtk_app_chooser_dialog_new_for_content_type(
      parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      "application/octet-stream");
  GtkWidget* list = gtk_app_chooser_dialog_get_widget(GTK_APP_CHOOSER_DIALOG(dialog));
  gtk_app_chooser_widget_set_show_all(GTK_APP_CHOOSER_WIDGET(list), TRUE);
  auto* chooser = new Chooser{choice};
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), chooser);
  g_signal_connect_data(dialog, "destroy", G_CALLBACK(on_destroy), chooser, free_chooser, GConnectFlags(0));
  if (parent) gtk_window_present(parent);
  gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace

}  // namespace tandemix::bridge

extern "C" int32_t tx_choose_application(char** path, char** err) {
  using namespace tandemix::bridge;
  if (err) *err = nullptr;
  auto choice = std::make_shared<Choice>();
  if (!path) {
    choice->outcome.fail(TX_INVALID_ARGUMENTS, "invalid arguments");
    return finish(choice->outcome, err);
  }
  *path = nullptr;
  if (on_main_thread()) {
    // The main thread runs the loop the dialog needs; it cannot also wait for the user.
    choice->outcome.fail(TX_FAILED, "the application chooser cannot be awaited on the main thread");
    return finish(choice->outcome, err);
  }
  const std::int32_t status =
      await_on_main(choice, [choice] { show_chooser(choice); }, std::nullopt, TX_EXCEPTION, "", err);
  if (status != TX_OK) return status;
  *path = heap_copy(choice->path);
  if (!*path) {
    choice->outcome.fail(TX_OUT_OF_MEMORY, "oom");
    return finish(choice->outcome, err);
  }
  return TX_OK;
}
