/*
 * Tests the grants at three levels: the glob matcher alone, the resolved capability with its exact
 * size and make-up, and the decision reached through a full AppContext. The counts are fixed on
 * purpose, so a permission added to or dropped from the catalogue fails here until the expected
 * numbers are changed with it.
 */
#include "config/grants.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "config/app_context.h"

namespace tandemix::config {
namespace {

TEST(GlobMatchTest, MatchesWholeLabels) {
  // Pairs each matching form with near misses: a longer or shorter text, a prefix before the
  // pattern, a different letter case. "win-" and the empty text show that a star may match
  // nothing, while "wn-1" shows that a question mark needs one character.
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  } cases[] = {
      {"main", "main", true},      {"main", "main2", false},   {"main", "mai", false},
      {"win-*", "win-1", true},    {"win-*", "win-42", true},  {"win-*", "win-", true},
      {"win-*", "win", false},     {"win-*", "xwin-1", false}, {"win-*", "Win-1", false},
      {"*-main", "a-b-main", true}, {"a*b*c", "aXbYbZc", true}, {"a*b*c", "aXbYbZ", false},
      {"w?n-1", "win-1", true},    {"w?n-1", "wn-1", false},   {"*", "", true},
  };
  for (const auto& c : cases) EXPECT_EQ(glob_match(c.pattern, c.text), c.match) << c.pattern << " ~ " << c.text;
}

TEST(WindowCapabilityTest, GrantsExactlyTheHundredOperationsByFamily) {
  WindowCapability cap = window_capability();
  EXPECT_EQ(cap.windows, (std::vector<std::string>{"main", "win-*"}));
  EXPECT_TRUE(cap.local_origin_only);
  // The per-family numbers below add up to the same 100, with 28 defaults and three setters making
  // the window family's 31.
  ASSERT_EQ(cap.allowed.size(), 100u);

  std::map<std::string, int> per_family;
  // Collects pairs, so the same operation name in two families counts twice but a true repeat
  // shrinks the set.
  std::set<std::pair<std::string, std::string>> unique;
  for (const auto& op : cap.allowed) {
    ++per_family[op.family];
    unique.insert({op.family, op.operation});
  }
  EXPECT_EQ(unique.size(), 100u) << "an operation is listed twice";
  std::map<std::string, int> expected{{"app", 8},      {"event", 4},   {"image", 5},    {"menu", 22},
                                      {"path", 8},     {"resources", 1}, {"tray", 12}, {"webview", 4},
                                      {"window", 31},  {"updater", 4}, {"drag", 1}};
  // Comparing whole maps also catches a family that is missing or was not expected.
  EXPECT_EQ(per_family, expected);
}

TEST(WindowCapabilityTest, AddsTheWindowSettersTheDefaultSetLeavesOut) {
  // Gathers the defaults alone, from the catalogue and not the capability, so the loop below can
  // tell the setters were added by the extras.
  std::set<std::string> window_defaults;
  for (const auto& family : permission_catalogue())
    if (family.name == "window") window_defaults.insert(family.default_set.begin(), family.default_set.end());
  for (const char* setter : {"set_size", "set_position", "set_title"}) {
    // If a setter ever moved into the default set, this fails and the extra entry would no longer
    // be needed.
    EXPECT_EQ(window_defaults.count(setter), 0u) << setter;
    EXPECT_TRUE(capability_allows(window_capability(), "main", "window", setter)) << setter;
  }
}

TEST(GrantsAllowTest, DecidesByWindowLabelAndOperation) {
  // An empty asset set is enough, since the decision reads only the capability.
  const AppContext ctx = build_app_context(AssetSet{});
  struct Case {
    const char* label;
    const char* family;
    const char* operation;
    bool allowed;
  } cases[] = {
      {"main", "window", "set_size", true},
      {"main", "window", "outer_position", true},
      {"win-3", "window", "set_size", true},
      {"win-3", "window", "set_position", true},
      {"win-3", "window", "set_title", true},
      {"win-3", "updater", "check", true},
      {"win-3", "updater", "download_and_install", true},
      {"win-17", "event", "listen", true},
      {"win-3", "drag", "start_drag", true},
      {"main", "app", "shell_version", true},
      // not listed: refused for every window
      {"main", "window", "set_always_on_top", false},
      {"win-3", "window", "set_always_on_top", false},
      {"main", "window", "close", false},
      {"main", "window", "create", false},
      {"main", "window", "set_min_size", false},
      {"main", "webview", "create_webview", false},
      {"main", "app", "app_hide", false},
      {"main", "updater", "set_size", false},   // an operation name from another family
      {"main", "", "set_size", false},
      // other labels get nothing
      {"settings", "window", "title", false},
      {"settings", "updater", "check", false},
      {"main-2", "event", "listen", false},
      {"win", "window", "set_size", false},
      {"", "event", "emit", false},
  };
  // Goes through grants_allow, so it covers both the forwarding and the capability carried in the
  // context.
  for (const auto& c : cases)
    EXPECT_EQ(grants_allow(ctx, c.label, c.family, c.operation), c.allowed)
        << c.label << " " << c.family << "|" << c.operation;
}

// Tries every granted operation under labels close to the permitted ones: a trailing space,
// capitals, and "wind-1", which shares only the start of "win-". Because it walks the capability
// itself, new grants are covered without editing the test.
TEST(GrantsAllowTest, AnyOtherLabelMayCallNoneOfTheGrantedOperations) {
  const AppContext ctx = build_app_context(AssetSet{});
  for (const char* label : {"about", "main ", "MAIN", "wind-1", "popup"})
    for (const auto& op : ctx.capability.allowed)
      EXPECT_FALSE(grants_allow(ctx, label, op.family, op.operation)) << label << " " << op.operation;
}

}  // namespace
}  // namespace tandemix::config
