#pragma once
// Test helper: applications of a test's own, as desktop entries in XDG folders of its own, whose
// program records every launch. GLib reads HOME and the XDG variables once, at its first use, so
// a test runs again in a fresh process that sets them before anything touches GLib:
//
//   TEST(Suite, Name) {
//     TX_RERUN_FOR_APPS(false);       // true: on a display of its own (tests/support/with-display)
//     test_support::DesktopApps apps;  // folders made, variables set; no GLib call before this
//     apps.add("zed", "Zed", "%F");
//     apps.set_default("text/plain", "zed");
//     apps.refresh();
//     ... GIO sees exactly these applications ...
//   }
//
// Include as "../../tests/support/desktop_apps.h".

#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "display.h"
#include "rerun_test.h"
#include "temp_folder.h"

namespace tandemix::test_support {

inline constexpr const char* kAppsVariable = "TANDEMIX_TEST_APPS";

inline std::string rerun_for_apps(const std::string& test_name, bool display) {
  std::vector<std::string> launcher = {"/usr/bin/env"};
  std::vector<std::pair<std::string, std::optional<std::string>>> env = {{kAppsVariable, "1"}};
  if (display) {
    launcher = {std::string(TANDEMIX_SOURCE_DIR) + "/tests/support/with-display"};
    env.emplace_back(kDisplayVariable, "1");
  }
  return rerun_test(launcher, test_name, std::move(env));
}

class DesktopApps {
 public:
  enum class Folder { User, System };

  // Makes the folders and points HOME and the XDG variables at them. The system data folder sees
  // the machine's MIME database and icons, nothing else of the machine.
  DesktopApps() {
    namespace fs = std::filesystem;
    for (const char* sub : {"home/.local/share/applications", "home/.config", "system/applications", "config-dirs", "bin", "files"}) {
      fs::create_directories(root_ / sub);
    }
    fs::create_directory_symlink("/usr/share/mime", root_ / "system/mime");
    fs::create_directory_symlink("/usr/share/icons", root_ / "system/icons");
    setenv("HOME", (root_ / "home").c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ / "home/.local/share").c_str(), 1);
    setenv("XDG_DATA_DIRS", (root_ / "system").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ / "home/.config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (root_ / "config-dirs").c_str(), 1);
    unsetenv("XDG_CURRENT_DESKTOP");
  }

  // An entry "<id>.desktop" for the MIME type whose program records its arguments per launch
  // (Exec=<recorder> <field_code>); answers the entry's path.
  std::string add(const std::string& id, const std::string& name, const std::string& field_code,
                  const std::string& mime = "text/plain", Folder folder = Folder::User) {
    const std::string recorder = root_ / ("bin/" + id);
    std::ofstream(recorder) << "#!/bin/sh\n{ for a in \"$@\"; do printf '%s\\t' \"$a\"; done; echo; } >>\"$0.log\"\n";
    chmod(recorder.c_str(), 0755);
    return add_entry(id, "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + recorder + " " + field_code +
                             "\nMimeType=" + mime + ";\n",
                     folder);
  }

  // An entry with the given text; answers its path.
  std::string add_entry(const std::string& id, const std::string& text, Folder folder = Folder::User) {
    const std::string path = applications(folder) + "/" + id + ".desktop";
    std::ofstream(path) << text;
    return path;
  }

  // Makes the entry the default for the type in the user's mimeapps.list.
  void set_default(const std::string& mime, const std::string& id) {
    std::ofstream(root_ / "home/.config/mimeapps.list") << "[Default Applications]\n" << mime << "=" << id << ".desktop\n";
  }

  // The MIME caches GIO finds applications through (MimeType= alone lists nothing).
  void refresh() {
    for (Folder folder : {Folder::User, Folder::System}) {
      ChildRequest request;
      request.program = "/usr/bin/update-desktop-database";
      request.args = {applications(folder)};
      auto outcome = run_child(std::move(request));
      EXPECT_TRUE(outcome && outcome.value().succeeded()) << "update-desktop-database failed";
    }
  }

  // The launches the entry's program recorded, each its list of arguments, once `expected`
  // launches are there (or after 20 s).
  std::vector<std::vector<std::string>> launches(const std::string& id, std::size_t expected) const {
    std::vector<std::vector<std::string>> seen;
    for (int i = 0; i < 400; ++i) {
      seen = read_launches(id);
      if (seen.size() >= expected) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return seen;
  }

  // A file of the test in a folder of its own; answers its path.
  std::string file(const std::string& name, const std::string& text = "text") const {
    std::ofstream(root_ / ("files/" + name)) << text;
    return root_ / ("files/" + name);
  }

  std::string mimeapps_list() const {
    std::ostringstream text;
    text << std::ifstream(root_ / "home/.config/mimeapps.list").rdbuf();
    return text.str();
  }

  std::string applications(Folder folder) const {
    return folder == Folder::User ? root_ / "home/.local/share/applications" : root_ / "system/applications";
  }

 private:
  std::vector<std::vector<std::string>> read_launches(const std::string& id) const {
    std::vector<std::vector<std::string>> launches;
    std::ifstream log(root_ / ("bin/" + id + ".log"));
    for (std::string line; std::getline(log, line);) {
      std::vector<std::string> args;
      std::istringstream fields(line);
      for (std::string arg; std::getline(fields, arg, '\t');) args.push_back(arg);
      launches.push_back(std::move(args));
    }
    return launches;
  }

  TempFolder root_;
};

}  // namespace tandemix::test_support

// In a test body: outside the re-run, runs this test again in a fresh process (on a display of
// its own when `display`), expects it to pass and returns; inside it, initialises nothing.
#define TX_RERUN_FOR_APPS(display)                                                                     \
  if (!std::getenv(::tandemix::test_support::kAppsVariable)) {                                        \
    EXPECT_EQ(::tandemix::test_support::rerun_for_apps(::tandemix::test_support::current_test_name(), \
                                                       display),                                      \
              "");                                                                                    \
    return;                                                                                           \
  }
