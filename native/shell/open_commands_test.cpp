/*
 * Runs the opening commands through the dispatcher and checks both the answer and what the started
 * program was given. Some tests replace the program with a script or a recording fake, while
 * others let the real launcher find a recording application in a private desktop set up by the
 * fixture. Launched programs may still be running when the command has answered, so the scripts
 * write to a temporary name and rename it, and wait_for_file polls for the final name. Error cases
 * tell apart a program that failed, one that could not start and a path that does not exist.
 */
#include "shell/open_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "../../tests/fakes/fake_program.h"
#include "../../tests/support/display.h"
#include "../../tests/support/scoped_env.h"
#include "core/dispatch_test_util.h"
#include "platform/program_paths.h"
#include "remote/mount_registry.h"
#include "shell/command_call_test_util.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;
using test_support::ScopedEnv;
using test_support::TempFolder;

// The temporary stream is closed at the end of its statement, before the script can be run; Linux
// refuses to execute a file that is still open for writing. The path is returned so that a call
// can initialise a variable or an override directly.
std::string write_script(const std::string& path, const std::string& body) {
  std::ofstream(path) << "#!/bin/sh\n" << body;
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

// The file's text once it exists (a launched program writes it a moment later); "" after 10 s.
std::string wait_for_file(const std::string& path) {
  // 1000 rounds with a pause of 10 ms make up the ten seconds.
  for (int i = 0; i < 1000; ++i) {
    if (std::ifstream in{path}) {
      std::stringstream text;
      text << in.rdbuf();
      // An empty file counts as not written yet, so a reader that comes early keeps waiting.
      if (!text.str().empty()) return text.str();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return "";
}

// A desktop of its own: home, data and settings folders, the system's MIME database but none of
// its applications, and a recording application that is the default for PDF and plain text.
// Set up before anything of GLib runs, which keeps these folders for the whole process.
class OpenCommandsTest : public ::testing::Test {
 protected:
  // The members are initialised before this body runs, so the folders exist and the environment
  // variables point to them by the time the desktop files are written.
  OpenCommandsTest() {
    for (const char* dir : {"home", "data/applications", "config", "system"}) fs::create_directories(root_ / dir);
    fs::create_directory_symlink("/usr/share/mime", root_ / "system/mime");
    // Writes one argument per line and then renames the result. A rename within a folder is
    // atomic, so the reader finds the complete list or no file.
    write_script(recorder_, "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args.tmp\"\n"
                            "mv \"$0.args.tmp\" \"$0.args\"\n");
    // %F in the Exec line stands for local paths, so the recorder sees a plain path even though
    // the opener was handed a file URI.
    std::ofstream(root_ / "data/applications/tx-recorder.desktop")
        << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << recorder_ << " %F\n"
        << "MimeType=application/pdf;text/plain;\n";
    std::ofstream(root_ / "config/mimeapps.list")
        << "[Default Applications]\napplication/pdf=tx-recorder.desktop\n" << default_editor_line();
  }
  virtual std::string default_editor_line() { return "text/plain=tx-recorder.desktop\n"; }

  testing_support::Answer call(const std::string& name, nlohmann::json payload) {
    return testing_support::call_command(name, std::move(payload), &app_, &state_);
  }

  // The order of the members matters: root_ comes first because the paths and environment values
  // after it are built from it. Destruction runs in reverse, so root_ goes last.
  TempFolder root_;
  const std::string home_ = root_ / "home";
  const std::string recorder_ = root_ / "recorder";
  ScopedEnv env_home_{"HOME", home_};
  ScopedEnv env_data_{"XDG_DATA_HOME", root_ / "data"};
  ScopedEnv env_config_{"XDG_CONFIG_HOME", root_ / "config"};
  ScopedEnv env_system_{"XDG_DATA_DIRS", root_ / "system"};
  testing_support::FakeApp app_;
  ManagedState state_;
};

TEST_F(OpenCommandsTest, OpenDefaultHandsTheExpandedPathToTheDefaultApplication) {
  TX_RERUN_WITH_DISPLAY();
  std::ofstream(home_ + "/x y.pdf") << "%PDF-1.4\n";
  const auto opened = call("open_default", {{"path", "~/x y.pdf"}});
  ASSERT_TRUE(opened.ok) << opened.error;
  EXPECT_EQ(opened.value, nullptr);
  // The tilde is expanded and the space survives: one line means the path arrived as a single
  // argument.
  EXPECT_EQ(wait_for_file(recorder_ + ".args"), home_ + "/x y.pdf\n");

  const auto missing = call("open_default", {{"path", "~/missing.pdf"}});
  EXPECT_FALSE(missing.ok);
  // The opener did start here and ended with status 2 for the missing file, so the answer carries
  // its exit status and not a system error.
  EXPECT_EQ(missing.error, "open exit Some(2)");
}

TEST_F(OpenCommandsTest, OpenDefaultReportsHowTheOpenerFailed) {
  // The script kills itself, so it ends by a signal and has no exit status to report; this gives
  // "None".
  const std::string killed = write_script(root_ / "killed", "kill -9 $$\n");
  {
    ScopedProgramOverride opener(Program::Gio, killed);
    const auto answer = call("open_default", {{"path", "/etc/hosts"}});
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.error, "open exit None");
  }
  // No file exists at this path, so the start itself fails and the system error is passed on
  // without the "open exit" text.
  ScopedProgramOverride missing(Program::Gio, root_ / "no-opener");
  const auto answer = call("open_default", {{"path", "/etc/hosts"}});
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.error, "No such file or directory (os error 2)");
}

TEST_F(OpenCommandsTest, OpenDefaultHandsALocalPathToTheOpenerAsAFileUri) {
  fakes::FakeProgram gio(root_.path(), "gio");
  ScopedProgramOverride opener(Program::Gio, gio.path());
  // The file need not exist, since the fake just records its arguments. The leading hyphen in the
  // name shows that the path cannot be read as an option.
  ASSERT_TRUE(call("open_default", {{"path", "/tmp/-x"}}).ok);
  ASSERT_EQ(gio.calls().size(), 1u);
  EXPECT_EQ(gio.calls()[0].args, (std::vector<std::string>{"open", "--", "file:///tmp/-x"}));
}

TEST_F(OpenCommandsTest, OpenTerminalStartsInTheFolderOrTheFilesParent) {
  // Records the working folder and the number of arguments. The process id in the temporary name
  // keeps runs apart until the rename.
  const std::string terminal = write_script(root_ / "terminal", "{ pwd; echo \"$#\"; } > \"$0.$$.tmp\"\n"
                                                                 "mv \"$0.$$.tmp\" \"$0.seen\"\n");
  ScopedProgramOverride entry(Program::XTerminalEmulator, terminal);
  const std::string folder = home_ + "/a folder";
  fs::create_directories(folder);
  std::ofstream(folder + "/notes.txt") << "x";
  struct Case {
    const char* fact;
    std::string path;
    std::string working_dir;
  };
  // Covers a path with a tilde, a file that must give way to its parent, and a trailing slash; the
  // three must end in the same folder.
  const Case cases[] = {
      {"a folder is its own working folder", "~/a folder", folder},
      {"a file opens in its parent", folder + "/notes.txt", folder},
      {"a folder given with a trailing slash", folder + "/", folder},
  };
  for (const Case& c : cases) {
    // Without this, the output of the case before would satisfy the wait at once.
    fs::remove(terminal + ".seen");
    const auto answer = call("open_terminal", {{"path", c.path}});
    ASSERT_TRUE(answer.ok) << c.fact << ": " << answer.error;
    EXPECT_EQ(wait_for_file(terminal + ".seen"), c.working_dir + "\n0\n")
        << c.fact << ": the folder is the working folder, no argument";
  }
  // x.txt is no folder, so its parent is tried; that is missing too, and the error therefore names
  // "gone" and not the file.
  const auto missing = call("open_terminal", {{"path", home_ + "/gone/x.txt"}});
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.error, home_ + "/gone: No such file or directory (os error 2)");

  // The folder is valid this time, so the error comes from starting the terminal and carries no
  // path in front.
  ScopedProgramOverride no_terminal(Program::XTerminalEmulator, root_ / "no-terminal");
  const auto unstartable = call("open_terminal", {{"path", folder}});
  EXPECT_FALSE(unstartable.ok);
  EXPECT_EQ(unstartable.error, "No such file or directory (os error 2)");
}

TEST_F(OpenCommandsTest, OpenInEditorUsesTheTextEditorWhateverTheType) {
  TX_RERUN_WITH_DISPLAY();
  std::ofstream(home_ + "/data.json") << "{}";
  const auto opened = call("open_in_editor", {{"path", "~/data.json"}});
  ASSERT_TRUE(opened.ok) << opened.error;
  // The file is JSON, yet the recorder registered for plain text gets it, because the command asks
  // for the text/plain default whatever the file is.
  EXPECT_EQ(wait_for_file(recorder_ + ".args"), home_ + "/data.json\n");

  // The path is checked before an editor is looked up, and the error shows it with the tilde
  // expanded.
  const auto missing = call("open_in_editor", {{"path", "~/gone.txt"}});
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.error, home_ + "/gone.txt: No such file or directory (os error 2)");
}

class NoEditorTest : public OpenCommandsTest {
  std::string default_editor_line() override { return ""; }
};

TEST_F(NoEditorTest, OpenInEditorWithoutATextEditorSaysSo) {
  TX_RERUN_WITH_DISPLAY();
  std::ofstream(home_ + "/a.txt") << "x";
  // The recorder still claims text/plain in its entry; without it nothing does.
  fs::remove(root_ / "data/applications/tx-recorder.desktop");
  // The other data folder holds just the MIME database, so no application is found for text/plain
  // and the command answers with its own text.
  const auto answer = call("open_in_editor", {{"path", home_ + "/a.txt"}});
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.error, "Kein Standard-Texteditor eingerichtet");
}

TEST_F(OpenCommandsTest, PrivacySettingsAreNotAvailableHere) {
  // The command reads no arguments, so an empty object is enough.
  const auto answer = call("open_privacy_settings", nlohmann::json::object());
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.error, "Datenschutz-Einstellungen sind auf diesem System nicht verfügbar");
}

}  // namespace
}  // namespace tandemix
