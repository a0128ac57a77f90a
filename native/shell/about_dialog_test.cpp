/*
 * Builds the About box without a parent and reads every text back through GTK's getters, so the
 * test sees what the dialog holds rather than what was passed in.
 */
#include "shell/about_dialog.h"

#include <gtest/gtest.h>

#include <string>

#include "../../tests/support/display.h"

namespace tandemix {
namespace {

// The menu's About box names what the page's about box and LICENSE name.
TEST(AboutDialog, NamesVersionAuthorsCopyrightAndTheMitLicence) {
  TX_RERUN_WITH_DISPLAY();
  GtkWidget* widget = new_about_dialog(nullptr);
  GtkAboutDialog* about = GTK_ABOUT_DIALOG(widget);
  EXPECT_STREQ(gtk_about_dialog_get_program_name(about), "Tandemix");
  // A literal, so a change of the program's version has to be repeated here.
  EXPECT_STREQ(gtk_about_dialog_get_version(about), "0.5.18");
  const gchar* const* authors = gtk_about_dialog_get_authors(about);
  ASSERT_NE(authors, nullptr);
  EXPECT_STREQ(authors[0], "The Tandemix authors");
  EXPECT_EQ(authors[1], nullptr);
  EXPECT_STREQ(gtk_about_dialog_get_copyright(about), "Copyright (c) 2026 The Tandemix authors");
  EXPECT_EQ(gtk_about_dialog_get_license_type(about), GTK_LICENSE_MIT_X11);
  // No response is ever sent here, so the box has to be destroyed by hand.
  gtk_widget_destroy(widget);
}

}  // namespace
}  // namespace tandemix
