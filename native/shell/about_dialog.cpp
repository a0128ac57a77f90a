/*
 * Fills a GTK about dialog with fixed texts and the configured version and hands it back unshown;
 * the caller shows it, and a response destroys it.
 */
#include "shell/about_dialog.h"

#include <string>

#include "config/app_context.h"

namespace tandemix {

GtkWidget* new_about_dialog(GtkWindow* parent) {
  const std::string version(config::app_version());
  const std::string copyright = std::string("Copyright (c) 2026 ") + kAuthors;
  // GTK reads the author list up to the null entry; it copies list and strings, so these locals
  // may die on return.
  const char* authors[] = {kAuthors, nullptr};
  GtkWidget* dialog = gtk_about_dialog_new();
  GtkAboutDialog* about = GTK_ABOUT_DIALOG(dialog);
  gtk_about_dialog_set_program_name(about, "Tandemix");
  gtk_about_dialog_set_version(about, version.c_str());
  gtk_about_dialog_set_authors(about, authors);
  gtk_about_dialog_set_copyright(about, copyright.c_str());
  gtk_about_dialog_set_license_type(about, GTK_LICENSE_MIT_X11);
  // With no parent the box stays an independent, non-modal window.
  if (parent) {
    gtk_window_set_transient_for(GTK_WINDOW(dialog), parent);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  }
  // Its close button answers with a response; the box goes with it.
  g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  return dialog;
}

}  // namespace tandemix
