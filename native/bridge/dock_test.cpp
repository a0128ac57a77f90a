/*
 * Drives the Dock badge and the Dock item through the C entry points and reads the result back
 * from the stored state. That state belongs to the process and outlives a test, so the order of
 * calls matters.
 */
#include <glib.h>
#include <gtest/gtest.h>

#include <thread>

#include "bridge/dock_state.h"
#include "bridge/tx_bridge.h"

namespace tandemix::bridge {
namespace {

// Global, because the callback is a plain function pointer and can carry no captures.
int g_chosen = 0;
void count_choice() { ++g_chosen; }

TEST(DockBadge, KeepsALabelAndClearsForNullEmptyOrUnreadableText) {
  struct Case {
    const char* fact;
    const char* label;
    std::optional<std::string> badge;
  };
  // Run in order: the null row and the empty row each follow a stored label, so the clearing
  // shows.
  const Case cases[] = {
      {"a label is kept", "3/10", "3/10"},
      {"null clears", nullptr, std::nullopt},
      {"a label again", "…", "…"},
      {"empty clears", "", std::nullopt},
      {"text that is not UTF-8 clears", "\xff", std::nullopt},
  };
  for (const Case& c : cases) {
    tx_set_dock_badge(c.label);
    EXPECT_EQ(dock_badge(), c.badge) << c.fact;
  }
}

TEST(DockBadge, CallsFromAWorkerTakeEffectOnTheMainLoopInOrder) {
  // Starts from no badge, so that the check after the join can tell that the worker's calls have
  // not run yet.
  tx_set_dock_badge(nullptr);
  std::thread worker([] {
    tx_set_dock_badge("1/3");
    tx_set_dock_badge("2/3");
    tx_set_dock_badge("3/3");
  });
  worker.join();
  EXPECT_EQ(dock_badge(), std::nullopt);  // not yet: handed over without waiting
  // Runs what is pending without blocking and stops once nothing was dispatched.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_EQ(dock_badge(), "3/3");
}

TEST(DockMenu, TitleFallsBackToNewWindowAndChoosingCallsTheLatestCallback) {
  EXPECT_EQ(dock_item_title(), "New Window");
  choose_dock_item();  // nothing stored: nothing happens
  tx_install_dock_menu("", count_choice);
  EXPECT_EQ(dock_item_title(), "New Window");
  tx_install_dock_menu("Neues Fenster", count_choice);
  EXPECT_EQ(dock_item_title(), "Neues Fenster");
  choose_dock_item();
  EXPECT_EQ(g_chosen, 1);
  tx_install_dock_menu(nullptr, nullptr);
  EXPECT_EQ(dock_item_title(), "New Window");
  choose_dock_item();
  EXPECT_EQ(g_chosen, 1);
}

}  // namespace
}  // namespace tandemix::bridge
