/*
 * Checks the refusals of tx_start_promise_drag in the order they are decided: bad arguments, then
 * no window, then the answer that such drags are not available. One test moves through these
 * states by creating and showing GTK windows.
 */
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../../tests/support/display.h"
#include "bridge/bridge_strings.h"
#include "bridge/tx_bridge.h"

namespace tandemix::bridge {
namespace {

// An empty list is passed as a null pointer with count 0.
std::pair<std::int32_t, std::string> start(std::vector<std::string> paths) {
  CTexts texts(std::move(paths));
  char* err = nullptr;
  const std::int32_t status = tx_start_promise_drag(texts.count() ? texts.data() : nullptr, texts.count(), &err);
  return {status, take_bridge_string(err, status)};
}

TEST(PromiseDrag, NeedsPathsAndAWindowThenSaysItIsNotAvailable) {
  TX_RERUN_WITH_DISPLAY();
  EXPECT_EQ(start({}), std::make_pair(std::int32_t{TX_INVALID_ARGUMENTS}, std::string("invalid arguments")));
  EXPECT_EQ(start({"/tmp/a"}), std::make_pair(std::int32_t{TX_INVALID_ARGUMENTS}, std::string("no window")));
  GtkWidget* hidden = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  EXPECT_EQ(start({"/tmp/a"}).second, "no window") << "a window nobody sees is none";
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // Showing the window is the one step that moves the answer from "no window" to the final
  // refusal.
  gtk_widget_show(window);
  EXPECT_EQ(start({"/tmp/a", "/tmp/b"}),
            std::make_pair(std::int32_t{TX_FAILED}, std::string("file promise drags are not available on this system")));
  gtk_widget_destroy(window);
  gtk_widget_destroy(hidden);
}

}  // namespace
}  // namespace tandemix::bridge
