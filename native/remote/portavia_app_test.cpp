// Locating Portavia: the two fixed places, the metadata search through the recording fake, the
// URL handler, and the 30 s cache on an injected clock.
#include "remote/portavia_app.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "../../tests/fakes/fake_program.h"
#include "../../tests/support/temp_folder.h"
#include "platform/program_paths.h"

namespace tandemix::remote {
namespace {

namespace fs = std::filesystem;

TEST(PortaviaApp, IsFoundInItsPlacesInOrder) {
  struct Case {
    const char* fact;
    bool in_home;                 // ~/Applications/PortaviaRDP.app exists
    std::string search;           // what the search prints ({} stands for the test's folder)
    bool handler;                 // the desktop has a handler of portavia: URLs
    std::string expected;         // {home}, {found}, {handler} or "" for none
  };
  const std::vector<Case> cases = {
      {"only ~/Applications: the second place", true, "{}/elsewhere.app\n", true, "{home}"},
      {"neither place nor search: the URL handler", false, "", true, "{handler}"},
      {"a stale search line is skipped", false, "  {}/gone.app  \n\n {}/found.app \n", true, "{found}"},
      {"a search line naming a file is skipped", false, "{}/file.app\n", false, ""},
      {"nothing at all: absent", false, "", false, ""},
  };
  for (const auto& c : cases) {
    test_support::TempFolder root;
    fs::create_directories(root / "home");
    fs::create_directories(root / "found.app");
    std::ofstream(root / "file.app") << "x";
    if (c.in_home) fs::create_directories(root / "home/Applications/PortaviaRDP.app");
    fakes::FakeProgram search(root.path(), "mdfind");
    std::string printed = c.search;
    for (auto at = printed.find("{}"); at != std::string::npos; at = printed.find("{}")) printed.replace(at, 2, root.path());
    search.set_output(printed);
    search.set_status(1);  // its exit status is not looked at
    ScopedProgramOverride use_fake(Program::Mdfind, search.path());

    PortaviaLookup lookup = system_portavia_lookup();
    lookup.home_dir = [&] { return std::optional<std::string>(root / "home"); };
    lookup.scheme_handler = [&]() -> std::optional<std::string> {
      if (!c.handler) return std::nullopt;
      return root / "portavia.desktop";
    };
    std::string expected = c.expected;
    if (expected == "{home}") expected = root / "home/Applications/PortaviaRDP.app";
    if (expected == "{found}") expected = root / "found.app";
    if (expected == "{handler}") expected = root / "portavia.desktop";
    EXPECT_EQ(locate_portavia_app(lookup).value_or(""), expected) << c.fact;
    const auto calls = search.calls();
    if (c.in_home) {
      EXPECT_TRUE(calls.empty()) << c.fact;
    } else {
      ASSERT_EQ(calls.size(), 1u) << c.fact;
      EXPECT_EQ(calls[0].args, std::vector<std::string>{"kMDItemCFBundleIdentifier == 'com.tovik.portavia'"});
    }
  }
}

TEST(PortaviaApp, SearchThatCannotRunCountsAsAbsent) {
  ScopedProgramOverride missing(Program::Mdfind, "/nonexistent/mdfind");
  PortaviaLookup lookup = system_portavia_lookup();
  lookup.home_dir = [] { return std::optional<std::string>(); };
  lookup.scheme_handler = [] { return std::optional<std::string>(); };
  EXPECT_EQ(locate_portavia_app(lookup), std::nullopt);
}

TEST(PortaviaApp, CachedAnswerIsKeptForThirtySecondsEitherWay) {
  using namespace std::chrono_literals;
  const auto start = std::chrono::steady_clock::time_point{} + 1000s;
  auto now = start;
  std::optional<std::string> installed;
  int lookups = 0;
  PortaviaAppCache cache([&] { ++lookups; return installed; }, [&] { return now; });

  // step: time since the start, whether it is installed now, the answer, lookups so far
  struct Step {
    std::chrono::seconds at;
    bool installed;
    bool answer;
    int lookups;
  };
  const std::vector<Step> steps = {
      {0s, false, false, 1},   // absent is cached too
      {29s, true, false, 1},   // installed, not seen yet
      {30s, true, true, 2},    // seen once the answer is 30 s old
      {31s, false, true, 2},   // removed, still cached
      {59s, false, true, 2},   // 29 s after the last lookup
      {60s, false, false, 3},  // gone once that answer is 30 s old
  };
  for (const auto& step : steps) {
    now = start + step.at;
    installed = step.installed ? std::optional<std::string>("/apps/PortaviaRDP.app") : std::nullopt;
    const auto answer = cache.get();
    EXPECT_EQ(answer.has_value(), step.answer) << step.at.count();
    EXPECT_EQ(lookups, step.lookups) << step.at.count();
  }
}

}  // namespace
}  // namespace tandemix::remote
