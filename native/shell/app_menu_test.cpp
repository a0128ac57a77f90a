/*
 * Tests the menus in layers: language detection and event mapping need no GTK, while the menu bar
 * and its actions run on a registered GTK application without windows. RecordingApp stands in for
 * the program and turns each request into one line of text, so a test compares the whole sequence,
 * order included. The Dock title and the application handle live outside the test objects, so the
 * tests that use them depend on the order of their steps.
 */
#include "shell/app_menu.h"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "../../tests/support/display.h"
#include "../../tests/support/scoped_env.h"
#include "bridge/dock_state.h"
#include "core/dispatch_test_util.h"
#include "shell/menu_events.h"
#include "shell/startup.h"

namespace tandemix {
namespace {

using test_support::ScopedEnv;

// Records what the menus ask of the application.
class RecordingApp : public AppHandle {
 public:
  void emit(const std::string& event, const nlohmann::json& payload) override {
    // dump() writes JSON, so a text payload keeps its quotes in the line and an empty one reads
    // null. The first word tells a broadcast from an event for the focused window.
    seen.push_back("all " + event + " " + payload.dump());
  }
  void emit_to_focused(const std::string& event, const nlohmann::json& payload) override {
    seen.push_back("focused " + event + " " + payload.dump());
  }
  std::string open_new_window() override {
    // Counts up before use, so the first window is win-1 and the returned label matches the
    // recorded one.
    seen.push_back("open win-" + std::to_string(++windows));
    return "win-" + std::to_string(windows);
  }
  bool any_window_visible() const override { return true; }
  void restart() override {}
  std::vector<std::string> seen;
  int windows = 0;
};

TEST(MenuLanguage, DetectedFromLangThenLcAllThenLcMessages) {
  struct Case {
    const char* fact;
    // Null leaves the variable unset, while "" sets it to an empty value; detection treats the two
    // differently.
    const char* lang;
    const char* lc_all;
    const char* lc_messages;
    const char* expected;
  };
  const Case cases[] = {
      {"German LANG", "de_DE.UTF-8", nullptr, nullptr, "de"},
      {"LANG wins over LC_ALL", "en_US.UTF-8", "de_DE.UTF-8", nullptr, "en"},
      {"an empty LANG still counts", "", "de_DE.UTF-8", nullptr, "en"},
      {"nothing set", nullptr, nullptr, nullptr, "en"},
      {"upper case", "DE", nullptr, nullptr, "de"},
      {"C", "C", nullptr, nullptr, "en"},
      {"LC_ALL when LANG is unset", nullptr, "de_AT.UTF-8", "en_GB", "de"},
      {"LC_MESSAGES last", nullptr, nullptr, "de_CH", "de"},
      {"de_ anywhere", "C:de_DE", nullptr, nullptr, "de"},
      {"a LANG that is not UTF-8 is passed over", "\xff", "de_DE.UTF-8", nullptr, "de"},
      {"other languages", "fr_FR.UTF-8", nullptr, nullptr, "en"},
  };
  for (const Case& c : cases) {
    // All three are fixed for every case, so the locale of the machine running the test cannot
    // decide the result.
    ScopedEnv lang("LANG", c.lang), all("LC_ALL", c.lc_all), messages("LC_MESSAGES", c.lc_messages);
    EXPECT_EQ(detect_menu_language(), c.expected) << c.fact;
  }
}

TEST(MenuLanguage, OnlyDeAndEnAreTakenAsTheyAreOtherwiseDetected) {
  // German here makes a detected answer differ from the English default. LANG alone is enough, as
  // it is asked first.
  ScopedEnv lang("LANG", "de_DE.UTF-8");
  for (const char* kept : {"de", "en"}) EXPECT_EQ(menu_language_for(kept), kept);
  // The match is exact: "DE" and even "en-US" fall through to detection and come out as "de".
  for (const char* other : {"fr", "auto", "DE", "", "en-US"}) EXPECT_EQ(menu_language_for(other), "de") << other;
}

TEST(MenuEvents, EachIdGivesItsEventAndUnknownIdsNothing) {
  RecordingApp app;
  // Fourteen ids give ten lines: the wrong capital, the trailing space, "about" and the empty id
  // leave none. "about" is a standard item, handled before on_menu_event is reached. "new-window"
  // comes twice to show that each call opens another window.
  for (const char* id : {"theme-light", "theme-dark", "theme-auto", "lang-de", "lang-en", "lang-auto", "help",
                         "check-updates", "new-window", "new-window", "Theme-light", "theme-light ", "about", ""}) {
    on_menu_event(app, id);
  }
  EXPECT_EQ(app.seen, (std::vector<std::string>{
                          "all tandemix://theme \"light\"",
                          "all tandemix://theme \"dark\"",
                          "all tandemix://theme \"auto\"",
                          "all tandemix://lang \"de\"",
                          "all tandemix://lang \"en\"",
                          "all tandemix://lang \"auto\"",
                          "all tandemix://help null",
                          "focused tandemix://check-updates null",
                          "open win-1",
                          "open win-2",
                      }));
}

// A running GTK application without web views, for the menus and their actions.
class MenuApplication {
 public:
  // NON_UNIQUE keeps the application from handing over to another instance with the same id.
  MenuApplication() : app_(gtk_application_new("com.tovik.tandemix.menutest", G_APPLICATION_NON_UNIQUE)) {
    // build_app_menu refuses an application that is not registered, so this has to come before any
    // build.
    g_application_register(G_APPLICATION(app_), nullptr, nullptr);
  }
  ~MenuApplication() { g_object_unref(app_); }
  GtkApplication* get() const { return app_; }
  // The first shortcut of an action, or "" when it has none. The text is copied before the array,
  // which belongs to the caller, is freed.
  std::string accelerator(const char* action) const {
    gchar** accels = gtk_application_get_accels_for_action(app_, action);
    std::string first = accels && accels[0] ? accels[0] : "";
    g_strfreev(accels);
    return first;
  }
  // Takes the bare id: the "app." prefix belongs to menus and shortcuts, not to the application's
  // own action group.
  void activate(const char* action) { g_action_group_activate_action(G_ACTION_GROUP(app_), action, nullptr); }

 private:
  GtkApplication* app_;
};

TEST(AppMenu, BuildsTheMenuBarWithShortcutsAndRetitlesTheDockItem) {
  TX_RERUN_WITH_DISPLAY();
  MenuApplication app;
  // The title before any build, held by the bridge and not by this application object.
  EXPECT_EQ(bridge::dock_item_title(), "New Window");
  ASSERT_EQ(build_app_menu(app.get(), "de"), std::nullopt);
  EXPECT_NE(gtk_application_get_menubar(app.get()), nullptr);
  EXPECT_EQ(bridge::dock_item_title(), "Neues Fenster");
  EXPECT_EQ(app.accelerator("app.new-window"), "<Primary>n");
  EXPECT_EQ(app.accelerator("app.quit"), "<Primary>q");
  EXPECT_EQ(app.accelerator("app.close-window"), "<Primary>w");
  EXPECT_EQ(app.accelerator("app.minimize"), "<Primary>m");
  EXPECT_EQ(app.accelerator("app.hide"), "<Primary>h");
  // An item without a shortcut in the table is skipped by the build, so GTK reports none.
  EXPECT_EQ(app.accelerator("app.theme-light"), "");

  // A second build on the same application must retitle the Dock item, not just the first.
  ASSERT_EQ(build_app_menu(app.get(), menu_language_for("en")), std::nullopt);
  EXPECT_EQ(bridge::dock_item_title(), "New Window");

  // A failed build changes nothing, the Dock item included.
  EXPECT_EQ(build_app_menu(nullptr, "de"), "the menu bar needs a running application");
  EXPECT_EQ(bridge::dock_item_title(), "New Window");
}

TEST(AppMenu, ActionsCallOnMenuEventAndTheDockActionWaitsForTheHandle) {
  TX_RERUN_WITH_DISPLAY();
  MenuApplication application;
  RecordingApp app;
  ASSERT_EQ(build_app_menu(application.get(), "en"), std::nullopt);
  // The actions work without a window: these three go straight to on_menu_event with the recording
  // handle.
  install_menu_actions(application.get(), app);
  application.activate("theme-light");
  application.activate("lang-en");
  application.activate("check-updates");
  EXPECT_EQ(app.seen, (std::vector<std::string>{"all tandemix://theme \"light\"", "all tandemix://lang \"en\"",
                                                "focused tandemix://check-updates null"}));
  app.seen.clear();

  application.activate("dock-new-window");
  EXPECT_TRUE(app.seen.empty()) << "no application handle yet: nothing happens";
  // The Dock action finds its application through this handle, not through the one given to
  // install_menu_actions. Once it is set, the Dock action and the menu item share one counter and
  // give win-1 and win-2.
  ASSERT_TRUE(set_app_handle(&app));
  application.activate("dock-new-window");
  application.activate("new-window");
  EXPECT_EQ(app.seen, (std::vector<std::string>{"open win-1", "open win-2"}));
}

// FakeApp is not a ShellApp, so the command passes a null application and fails before it touches
// GTK. That is why this test needs no display.
TEST(AppMenu, SetMenuLanguageNeedsTheRunningApplication) {
  testing_support::FakeApp app;
  ManagedState state;
  CommandArgs args("set_menu_language");
  args.put("lang", ArgType::Text, "de");
  const CommandResult result = set_menu_language_command(args, CommandContext{&app, &state});
  EXPECT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "the menu bar needs a running application");
}

}  // namespace
}  // namespace tandemix
