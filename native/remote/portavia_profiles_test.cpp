// Portavia's profile file, the connect URL, and rdp_connect through a recording fake and through
// the real gio with temporary desktop folders.
#include "remote/portavia_profiles.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "../../tests/fakes/fake_program.h"
#include "../../tests/support/desktop_apps.h"
#include "../../tests/support/scoped_env.h"
#include "../../tests/support/temp_folder.h"
#include "core/command_body.h"
#include "platform/program_paths.h"
#include "remote/portavia_app.h"
#include "remote/remote_commands.h"

namespace tandemix::remote {
namespace {

namespace fs = std::filesystem;

// Flattens a list so that one string comparison checks the count, the order and all three fields.
// An absent host shows as nothing after the last bar, as in "[3|C|]".
std::string listed(const std::vector<RdpProfile>& profiles) {
  std::string out;
  for (const auto& p : profiles) out += "[" + p.id + "|" + p.name + "|" + p.host + "]";
  return out;
}

// Bad elements are dropped singly, but text that is not one well-formed JSON array gives nothing
// at all: the rows with a trailing "x", a missing bracket and a lone 0xFF byte (not UTF-8) each
// lose an entry that would otherwise be good. Two entries with the same id are both kept.
TEST(PortaviaProfiles, FileTextGivesTheRemoteDesktopEntries) {
  // the file's text, the profiles it gives
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"( [{"id":" a ","name":" A ","host":" h "}] )", "[a|A|h]"},
      {R"([{"id":"1","name":"S","protocol":"s3"},{"id":"2","name":"W","protocol":"swift"},{"id":"3","name":"C","protocol":"S3"}])", "[3|C|]"},
      {R"([{"id":"1","name":"x","protocol":" s3"},{"id":"2","name":"y","protocol":"rdp","host":7}])", "[1|x|][2|y|]"},
      {R"([{"id":"1","name":"   "},{"id":"","name":"n"},{"id":5,"name":"n"},{"name":"n"},"text",3,null,[]])", ""},
      {R"([{"id":"d","name":"first"},{"id":"d","name":"second"}])", "[d|first|][d|second|]"},
      {R"({"id":"a","name":"A"})", ""},
      {R"([{"id":"a","name":"A"}] x)", ""},
      {R"([{"id":"a","name":"A"})", ""},
      {"\t\r\n[]\n", ""},
      {"", ""},
      {"[{\"id\":\"a\",\"name\":\"\xff\"}]", ""},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(listed(parse_rdp_profiles(text)), expected) << text;
  }
}

// Encoding works on bytes, not characters: "ü" is C3 BC in UTF-8 and gives two escapes. A space
// becomes %20, not "+", and a "%" in the id is itself escaped.
TEST(PortaviaProfiles, ConnectUrlEncodesEveryOtherByte) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"pc 1/a", "portavia://connect?id=pc%201%2Fa"},
      {"ü", "portavia://connect?id=%C3%BC"},
      {"Az09-._~", "portavia://connect?id=Az09-._~"},
      {"a?b&c=%", "portavia://connect?id=a%3Fb%26c%3D%25"},
  };
  for (const auto& [id, url] : cases) EXPECT_EQ(portavia_connect_url(id), url) << id;
}

// A home of its own with a profile file; the data folder follows XDG_DATA_HOME when it is set.
class PortaviaHome {
 public:
  explicit PortaviaHome(const std::string& text)
      : home_("HOME", root_ / "home"), data_("XDG_DATA_HOME", std::optional<std::string>()) {
    fs::create_directories(root_ / "home/.local/share/Portavia");
    // The folders must exist first, because a stream does not create them. The temporary stream
    // closes at the end of the statement, so the text is on disk before a test reads it.
    std::ofstream(root_ / "home/.local/share/Portavia/profiles.json") << text;
  }
  const test_support::TempFolder& root() const { return root_; }

 private:
  // Must stay the first member: the initializer of home_ uses it. Members are destroyed in
  // reverse, so the environment is restored before the folder goes.
  test_support::TempFolder root_;
  test_support::ScopedEnv home_;
  test_support::ScopedEnv data_;
};

// Five entries, four of them remote-desktop ones: an id that needs encoding, an id used twice, a
// profile without a host, and an object-storage entry to be left out.
const char* kProfiles =
    R"([{"id":"pc 1/a","name":"Büro PC","host":"10.0.0.9"},{"id":"a","name":"A"},{"id":"a","name":"A2"},)"
    R"({"id":"x","name":"no host"},{"id":"s","name":"S","protocol":"s3"}])";

TEST(PortaviaProfiles, ReadsTheFileBelowTheDataFolder) {
  PortaviaHome home(kProfiles);
  EXPECT_EQ(read_portavia_profiles().size(), 4u);
  test_support::ScopedEnv relative("XDG_DATA_HOME", "relative/data");
  EXPECT_EQ(read_portavia_profiles().size(), 4u) << "a relative XDG_DATA_HOME is not used";
  // An absolute folder is used even when it holds no profile file; there is no second look below
  // the home folder, where the file still exists.
  test_support::ScopedEnv elsewhere("XDG_DATA_HOME", home.root() / "nothing");
  EXPECT_TRUE(read_portavia_profiles().empty());
}

// Each row runs rdp_connect against a fake opener and checks both the error text and what was
// launched. The row " a" shows that the id is not trimmed, and "s" that an object-storage entry
// cannot be opened by its id.
TEST(PortaviaProfiles, ConnectOpensTheFirstProfileOfTheIdAndReportsTheOpenersEnd) {
  PortaviaHome home(kProfiles);
  test_support::TempFolder bin;
  fakes::FakeProgram gio(bin.path(), "gio");
  ScopedProgramOverride use_fake(Program::Gio, gio.path());
  // The script's shell sends SIGKILL to itself, so the child ends by a signal and not with an exit
  // status. It needs the execute permission set below to be started at all.
  std::ofstream(bin / "killed") << "#!/bin/sh\nkill -9 $$\n";
  fs::permissions(bin / "killed", fs::perms::owner_all);

  // id, exit status of the fake (-1: it kills itself), the command's error ("" for success), URL opened
  struct Case {
    std::string id;
    int status;
    std::string error;
    std::string url;
  };
  const std::vector<Case> cases = {
      {"pc 1/a", 0, "", "portavia://connect?id=pc%201%2Fa"},
      {"a", 0, "", "portavia://connect?id=a"},
      {" a", 0, "err.rdp.unknown", ""},
      {"s", 0, "err.rdp.unknown", ""},
      {"a", 3, "err.rdp.open\x1f" "exit status: 3", "portavia://connect?id=a"},
      {"a", -1, "err.rdp.open\x1f" "signal: 9 (SIGKILL)", ""},
  };
  for (const auto& c : cases) {
    gio.set_status(c.status < 0 ? 0 : c.status);
    // Lies over the outer override for this row only; it ends with the loop body, so a later row
    // would get the recording fake back.
    std::optional<ScopedProgramOverride> killed;
    if (c.status < 0) killed.emplace(Program::Gio, bin / "killed");
    // The fake's record grows over the rows, so each row is judged by the difference.
    const std::size_t before = gio.calls().size();
    const Status status = rdp_connect(c.id);
    EXPECT_EQ(status ? "" : status.error().text(), c.error) << c.id;
    const auto calls = gio.calls();
    // No URL is expected where the recording fake does not run: an unknown id fails before any
    // launch, and the killed script takes the fake's place.
    if (c.url.empty()) {
      EXPECT_EQ(calls.size(), before) << c.id;
    } else {
      // Has to be an ASSERT, since back() on an empty list is undefined.
      ASSERT_EQ(calls.size(), before + 1) << c.id;
      EXPECT_EQ(calls.back().args, (std::vector<std::string>{"open", "--", c.url})) << c.id;
    }
  }
}

TEST(PortaviaProfiles, ConnectCannotStartTheOpener) {
  PortaviaHome home(kProfiles);
  ScopedProgramOverride missing(Program::Gio, "/nonexistent/gio");
  const Status status = rdp_connect("a");
  ASSERT_FALSE(status);
  // Only the start is compared, as the rest is the system's own wording; rfind from position 0 is
  // a "starts with" test.
  EXPECT_EQ(status.error().text().rfind("err.rdp.open\x1f", 0), 0u) << status.error().text();
}

// The real gio and GIO's handler lookup run in desktop folders of the test's own, each test in a
// fresh process (GLib reads the folders once, and the location cache is process-wide).
class PortaviaDesktop {
 public:
  // The member apps is built before this body runs. XDG_DATA_HOME must be set by then, because
  // making a std::string from a null pointer is undefined.
  PortaviaDesktop() {
    const std::string data = std::getenv("XDG_DATA_HOME");
    fs::create_directories(data + "/Portavia");
    std::ofstream(data + "/Portavia/profiles.json") << kProfiles;
  }
  // Makes a recording application the handler of portavia: URLs; answers its desktop entry.
  std::string add_handler() {
    // "%u" is the desktop entry's placeholder for a single URL, which is how the recorded launch
    // comes to hold the URL as its one argument.
    const std::string entry = apps.add("portavia", "Portavia", "%u", "x-scheme-handler/portavia");
    apps.set_default("x-scheme-handler/portavia", "portavia");
    apps.refresh();
    return entry;
  }
  test_support::DesktopApps apps;
};

// An answer of another kind becomes "", which equals none of the expected lists, so the comparison
// fails and shows it.
std::string answer_text(const CommandResult& result) { return result.is_serialized() ? result.serialized_text() : ""; }

TEST(PortaviaProfiles, CommandsListAndOpenThroughTheDesktopsHandler) {
  TX_RERUN_FOR_APPS(false);
  PortaviaDesktop desktop;
  const std::string entry = desktop.add_handler();
  EXPECT_EQ(find_portavia_app(), entry);
  EXPECT_EQ(answer_text(rdp_profiles_command(CommandArgs(), CommandContext())),
            R"([{"id":"pc 1/a","name":"Büro PC","host":"10.0.0.9"},{"id":"a","name":"A","host":""},)"
            R"({"id":"a","name":"A2","host":""},{"id":"x","name":"no host","host":""}])");
  EXPECT_TRUE(rdp_connect("pc 1/a"));
  EXPECT_EQ(desktop.apps.launches("portavia", 1), (std::vector<std::vector<std::string>>{{"portavia://connect?id=pc%201%2Fa"}}));

  // The opener reads the desktop's folders afresh: without a handler it ends with status 2.
  fs::remove(desktop.apps.applications(test_support::DesktopApps::Folder::User) + "/portavia.desktop");
  desktop.apps.set_default("x-scheme-handler/other", "none");
  desktop.apps.refresh();
  // The profile is still found, so this is not "err.rdp.unknown": the opener ran and reported the
  // failure itself.
  const Status without = rdp_connect("a");
  ASSERT_FALSE(without);
  EXPECT_EQ(without.error().text(), "err.rdp.open\x1f" "exit status: 2");
}

// A remembered "absent" empties the listed profiles, but rdp_connect does not ask
// find_portavia_app and leaves the choice of handler to the opener.
TEST(PortaviaProfiles, ConnectWorksWhileTheCacheSaysAbsent) {
  TX_RERUN_FOR_APPS(false);
  PortaviaDesktop desktop;
  // This first lookup stores the absent answer, so it must come before the handler is added.
  EXPECT_EQ(find_portavia_app(), std::nullopt);
  EXPECT_EQ(answer_text(rdp_profiles_command(CommandArgs(), CommandContext())), "[]");
  desktop.add_handler();
  EXPECT_EQ(find_portavia_app(), std::nullopt) << "the absent answer is kept for 30 s";
  EXPECT_TRUE(rdp_connect("a"));
  EXPECT_EQ(desktop.apps.launches("portavia", 1), (std::vector<std::vector<std::string>>{{"portavia://connect?id=a"}}));
}

}  // namespace
}  // namespace tandemix::remote
