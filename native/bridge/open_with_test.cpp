/*
 * Runs the open-with C functions against desktop entries and files made for each test, and checks
 * the status and the exact text they answer. Small wrappers turn the C calls into Answer values,
 * so the tests compare plain strings. The cases cover the order and content of the list, launches
 * and refusals, writing a default, the time limit for a layer that stays silent, and the chooser
 * on the main thread. Entries are added first and refresh() is called before the bridge is asked
 * about them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <thread>

#include "../../tests/support/desktop_apps.h"
#include "../../tests/support/main_loop.h"
#include "bridge/bridge_strings.h"
#include "bridge/default_app_layer.h"
#include "bridge/tx_bridge.h"
#include "platform/json_read.h"

namespace tandemix::bridge {
namespace {

using test_support::DesktopApps;

struct Answer {
  std::int32_t status;
  std::string text;  // the message, or the JSON text / chosen path on success
};

// The JSON is copied into the answer before it is freed. On failure json is still null, because
// tx_open_with_apps clears it first, and freeing null does nothing.
Answer list_for(const std::string& path) {
  char* json = nullptr;
  char* err = nullptr;
  const std::int32_t status = tx_open_with_apps(path.c_str(), &json, &err);
  Answer answer{status, status == TX_OK ? std::string(json) : take_bridge_string(err, status)};
  std::free(json);
  return answer;
}

// (name, entry file name, default) of each listed application.
std::vector<std::tuple<std::string, std::string, bool>> listed(const std::string& path) {
  // EXPECT does not stop the helper: after a failure the error text is no JSON array, so the
  // caller's comparison fails as well.
  const Answer answer = list_for(path);
  EXPECT_EQ(answer.status, TX_OK) << answer.text;
  std::vector<std::tuple<std::string, std::string, bool>> apps;
  const nlohmann::json list = read_json_bytes(answer.text).value_or(nlohmann::json::array());
  for (const auto& app : list) {
    const std::string entry = app["path"];
    // Cuts the folder off, as it differs from run to run: "/x/zed.desktop" gives "zed.desktop".
    // Without a slash, npos + 1 is 0 and the whole text stays.
    apps.emplace_back(app["name"], entry.substr(entry.rfind('/') + 1), app["isDefault"]);
  }
  return apps;
}

Answer open_with(std::vector<std::string> paths, const std::string& app) {
  CTexts texts(std::move(paths));
  char* err = nullptr;
  const std::int32_t status = tx_open_with(texts.data(), texts.count(), app.c_str(), &err);
  return {status, status == TX_OK ? "" : take_bridge_string(err, status)};
}

Answer set_default(const std::string& app, const std::string& file) {
  char* err = nullptr;
  const std::int32_t status = tx_set_default_application(app.c_str(), file.c_str(), &err);
  return {status, status == TX_OK ? "" : take_bridge_string(err, status)};
}

// Each entry covers one rule: "App 2" before "App 10" needs numbers compared by value, "apple"
// before "Banana" needs case ignored, and the two Twins show that entries are told apart by file,
// not by name.
TEST(OpenWith, TheListPutsTheDefaultFirstThenNamesInTheirOrderOncePerEntry) {
  TX_RERUN_FOR_APPS(false);
  DesktopApps apps;
  for (auto [id, name] : {std::pair{"zed", "Zed"}, {"banana", "Banana"}, {"app10", "App 10"}, {"apple", "apple"},
                          {"app2", "App 2"}, {"twin-a", "Twin"}, {"twin-b", "Twin"}, {"shared", "Shared (user)"}}) {
    apps.add(id, name, "%F");
  }
  // The same id in both folders must give one row, the user's. The entry without a name is listed
  // under its file name, and the image entry must not show up for text.
  apps.add("shared", "Shared (system)", "%F", "text/plain", DesktopApps::Folder::System);
  apps.add("system-only", "System only", "%F", "text/plain", DesktopApps::Folder::System);
  apps.add("nameless", "", "%F");
  apps.add("images", "Images", "%F", "image/png");
  apps.set_default("text/plain", "zed");
  apps.refresh();

  using Row = std::tuple<std::string, std::string, bool>;
  const std::vector<Row> expected = {
      {"Zed", "zed.desktop", true},
      {"App 2", "app2.desktop", false},
      {"App 10", "app10.desktop", false},
      {"apple", "apple.desktop", false},
      {"Banana", "banana.desktop", false},
      {"nameless.desktop", "nameless.desktop", false},
      {"Shared (user)", "shared.desktop", false},
      {"System only", "system-only.desktop", false},
      {"Twin", "twin-a.desktop", false},
      {"Twin", "twin-b.desktop", false},
  };
  std::vector<Row> rows = listed(apps.file("notes.txt"));
  // Rows 8 and 9 are the two Twins; the eight rows before them are compared in the order the
  // bridge gave.
  std::sort(rows.begin() + 8, rows.end());  // equal names: either order
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(listed(apps.file("missing.txt")).size(), expected.size()) << "a missing file's name gives its type";
  // No default was set for image/png; GIO then answers with an application registered for the
  // type, here the only one, so it is marked as default.
  EXPECT_EQ(listed(apps.file("picture.png")), (std::vector<Row>{{"Images", "images.desktop", true}}));
  EXPECT_EQ(list_for("/nowhere/file.nothing-opens-this").text, "[]");
}

// %F takes all files in one launch, while %f takes a single file, so GIO starts the application
// once per file.
TEST(OpenWith, OpeningLaunchesAsTheEntrySaysAndRefusesWhatCannotBeOpened) {
  TX_RERUN_FOR_APPS(false);
  DesktopApps apps;
  const std::string many = apps.add("many", "Many", "%F");
  const std::string each = apps.add("each", "Each", "%f");
  apps.refresh();
  // The byte E9 followed by a dot is not valid UTF-8, so this name checks that paths reach the
  // application byte for byte.
  const std::string a = apps.file("a.txt"), b = apps.file("b \xE9.txt");

  // The empty path in the middle is skipped, and the other two keep their order within the one
  // launch.
  EXPECT_EQ(open_with({a, "", b}, many).status, TX_OK);
  EXPECT_EQ(apps.launches("many", 1), (std::vector<std::vector<std::string>>{{a, b}}));
  EXPECT_EQ(open_with({a, b}, each).status, TX_OK);
  auto launches = apps.launches("each", 2);
  // Two separate processes may record their launches in either order.
  std::sort(launches.begin(), launches.end());
  EXPECT_EQ(launches, (std::vector<std::vector<std::string>>{{a}, {b}}));

  struct Case {
    const char* fact;
    std::vector<std::string> paths;
    std::string app;
    Answer expected;
  };
  const Case cases[] = {
      {"only empty paths", {""}, many, {TX_INVALID_ARGUMENTS, "no valid paths"}},
      {"an application path that is no entry", {a}, a, {TX_FAILED, "not an application: " + a}},
      {"an entry that is gone", {a}, apps.applications(DesktopApps::Folder::User) + "/gone.desktop",
       {TX_FAILED, "not an application: " + apps.applications(DesktopApps::Folder::User) + "/gone.desktop"}},
      {"a file that is not there", {a, a + ".missing"}, many,
       {TX_FAILED, a + ".missing: No such file or directory (os error 2)"}},
  };
  // In the last case the first file exists, yet nothing may start: every path is checked before
  // the launch.
  for (const Case& c : cases) {
    const Answer answer = open_with(c.paths, c.app);
    EXPECT_EQ(answer.status, c.expected.status) << c.fact;
    EXPECT_EQ(answer.text, c.expected.text) << c.fact;
  }
  char* err = nullptr;
  EXPECT_EQ(tx_open_with(nullptr, 1, many.c_str(), &err), TX_INVALID_ARGUMENTS);
  EXPECT_EQ(take_bridge_string(err, -1), "invalid arguments");
  // Launched programs run on their own, so a wrong launch would show up late; the pause gives it
  // time to be recorded before the counts are compared.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(apps.launches("many", 1).size(), 1u) << "nothing more was launched";
  EXPECT_EQ(apps.launches("each", 2).size(), 2u);
}

TEST(OpenWith, TheDefaultIsWrittenForTheFilesTypeAndListedFirstNext) {
  TX_RERUN_FOR_APPS(false);
  DesktopApps apps;
  apps.add("first", "First", "%F");
  const std::string second = apps.add("second", "Second", "%F");
  apps.set_default("text/plain", "first");
  apps.refresh();
  const std::string notes = apps.file("notes.txt");
  // Fixes the starting point, so that the change seen below can only come from set_default.
  ASSERT_EQ(std::get<1>(listed(notes).front()), "first.desktop");

  test_support::beside_main_loop([&] { EXPECT_EQ(set_default(second, notes).status, TX_OK); });
  EXPECT_NE(apps.mimeapps_list().find("text/plain=second.desktop"), std::string::npos) << apps.mimeapps_list();
  // Asks the gio tool in a process of its own, which shows that the choice was stored and is not
  // just known to this process.
  ChildRequest gio;
  gio.program = "/usr/bin/gio";
  gio.args = {"mime", "text/plain"};
  auto shown = run_child(gio);
  ASSERT_TRUE(shown.ok());
  EXPECT_NE(shown.value().out.find("second.desktop"), std::string::npos) << shown.value().out;
  EXPECT_EQ(listed(notes).front(), std::make_tuple(std::string("Second"), std::string("second.desktop"), true));

  // Both calls fail before the layer is asked, so the work signals its own answer; the application
  // is loaded before the file is looked at.
  EXPECT_EQ(set_default(second, notes + ".missing").text, notes + ".missing: No such file or directory (os error 2)");
  EXPECT_EQ(set_default(notes, notes).text, "not an application: " + notes);
}

// A layer that keeps the answer to itself.
class SilentLayer : public DefaultAppLayer {
 public:
  // Keeping the callback without calling it leaves the pending call unanswered until its limit
  // runs out.
  void set_default(GAppInfo*, const std::string&, DefaultAppDone done) override { kept_ = std::move(done); }
  DefaultAppDone kept_;
};

TEST(OpenWith, ALayerThatNeverAnswersTimesOut) {
  TX_RERUN_FOR_APPS(false);
  DesktopApps apps;
  const std::string entry = apps.add("first", "First", "%F");
  apps.refresh();
  SilentLayer silent;
  ScopedDefaultAppLayer layer(silent, std::chrono::milliseconds(200));
  Answer answer{};
  // Needs a thread of its own: on the main thread the bridge does not wait at all, and the 200 ms
  // limit would never be used.
  std::thread worker([&] { answer = set_default(entry, apps.file("notes.txt")); });
  // The main loop runs meanwhile, as in the program, so the hand-over itself is not what waits.
  while (!silent.kept_) g_main_context_iteration(nullptr, FALSE);
  worker.join();
  EXPECT_EQ(answer.status, TX_TIMED_OUT);
  EXPECT_EQ(answer.text, "Zeitüberschreitung beim Festlegen");
  // The stored callback shares ownership of the pending call, so answering after the caller has
  // gone still writes to a live object.
  silent.kept_(std::nullopt);  // a late answer changes nothing
}

TEST(OpenWith, TheChooserCannotBeAwaitedOnTheMainThread) {
  // Starts out non-null, so the null check below proves that the function cleared it.
  char* path = reinterpret_cast<char*>(1);
  char* err = nullptr;
  EXPECT_EQ(tx_choose_application(&path, &err), TX_FAILED);
  EXPECT_EQ(take_bridge_string(err, TX_FAILED), "the application chooser cannot be awaited on the main thread");
  EXPECT_EQ(path, nullptr);
  EXPECT_EQ(tx_choose_application(nullptr, &err), TX_INVALID_ARGUMENTS);
  EXPECT_EQ(take_bridge_string(err, TX_INVALID_ARGUMENTS), "invalid arguments");
}

}  // namespace
}  // namespace tandemix::bridge
