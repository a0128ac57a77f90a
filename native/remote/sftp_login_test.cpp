/*
 * Runs the login helpers on a real file system. One test writes askpass scripts below a temporary
 * data folder, reads one back byte for byte, runs it as a child process and then asks for a
 * control socket path. The other sends sample client output through a table and compares whole
 * sentences, so a change in wording, masking or length limit shows as a failed row.
 */
#include "remote/sftp_login.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "../../tests/support/scoped_env.h"
#include "../../tests/support/temp_folder.h"
#include "platform/child_process.h"

namespace tandemix::remote {
namespace {

using test_support::ScopedEnv;
using test_support::TempFolder;

TEST(SftpLogin, AskpassScriptPrintsThePasswordFromItsEnvironmentOnly) {
  TempFolder tmp;
  // Declared after tmp and so destroyed before it: the folder outlives the changed variable.
  ScopedEnv data("XDG_DATA_HOME", tmp.path());
  auto first = write_askpass_script();
  auto second = write_askpass_script();
  ASSERT_TRUE(first) << first.error().text();
  const std::string folder = tmp.path() + "/Tandemix/Remote/";
  const std::string prefix = folder + "sshfs-askpass-" + std::to_string(getpid()) + "-";
  // With position 0, rfind can match only at the start, so 0 means that the path begins with the
  // prefix.
  ASSERT_EQ(first.value().rfind(prefix, 0), 0u);
  EXPECT_NE(first.value(), second.value());
  std::ifstream in(first.value(), std::ios::binary);
  std::stringstream script;
  script << in.rdbuf();
  EXPECT_EQ(script.str().size(), 51u);
  EXPECT_EQ(script.str(), "#!/bin/sh\nprintf '%s\\n' \"$TANDEMIX_SSHFS_PASSWORD\"\n");
  struct stat st {};
  ASSERT_EQ(stat(first.value().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  ChildRequest run;
  run.program = first.value();
  // The value holds a space, a command substitution, both kinds of quote and a %s. It comes back
  // unchanged only if the script neither expands it a second time nor uses it as the printf
  // format.
  run.env = {{"TANDEMIX_SSHFS_PASSWORD", "p w$(x)'\"%s"}};
  EXPECT_EQ(run_child(run).value().out, "p w$(x)'\"%s\n");

  const std::string socket = unique_socket_path().value();
  EXPECT_EQ(socket.rfind(folder + "rc-" + std::to_string(getpid()) + "-", 0), 0u);
  EXPECT_EQ(socket.substr(socket.size() - 5), ".sock");
  // Only the path is handed out; nothing exists there until ssh creates the socket.
  EXPECT_FALSE(std::filesystem::exists(socket));
}

TEST(SftpLogin, FailureMessagesMaskThePasswordAndPickKnownPhrases) {
  const struct {
    const char* fact;
    std::string output;
    std::string secret;
    std::string message;
  } cases[] = {
      {"a refused login, the password masked wherever it stands",
       "debug1: sent pw s3cret\r\nann@host: Permission denied (password) s3cret.\n", "s3cret",
       "Direkte SFTP-Kopie fehlgeschlagen: Permission denied (password) [geschützt]."},
      {"phrases from several lines, each once, from the earliest phrase on",
       "x Connection refused\nHost key verification failed.\nlost: Connection refused\n", "",
       "Direkte SFTP-Kopie fehlgeschlagen: Connection refused Host key verification failed."},
      {"echoes of ^D and control characters go", "^D^D\x1b[0mdest open \"/x\": No such file\n", "",
       "Direkte SFTP-Kopie fehlgeschlagen: dest open \"/x\": No such file"},
      {"without a phrase, every line but echoes and meter lines",
       "sftp> put a b\nProgress meter enabled\na 50% 10KB/s\nweird failure\nsecond line\n", "",
       "Direkte SFTP-Kopie fehlgeschlagen: weird failure second line"},
      {"only echoes and meter lines leave the bare sentence", "sftp> put a\na 100% 1KB/s\n", "",
       "Direkte SFTP-Kopie fehlgeschlagen"},
      {"an empty secret masks nothing", "Permission denied", "", "Direkte SFTP-Kopie fehlgeschlagen: Permission denied"},
      {"bytes that are not UTF-8 are replaced", "odd \xff output", "", "Direkte SFTP-Kopie fehlgeschlagen: odd \xEF\xBF\xBD output"},
  };
  for (const auto& c : cases) EXPECT_EQ(sftp_failure_message(c.output, c.secret), c.message) << c.fact;

  // The text is cut after 1200 characters, so the blank and the "ä" at the end are gone.
  EXPECT_EQ(sftp_failure_message(std::string(1300, 'a') + " ä", ""),
            "Direkte SFTP-Kopie fehlgeschlagen: " + std::string(1200, 'a'));
  // The limit counts characters, not bytes: 1199 letters and one "ä" are 1200 characters in 1201
  // bytes, and the "ä" is kept whole.
  EXPECT_EQ(sftp_failure_message(std::string(1199, 'a') + "äöü", ""),
            "Direkte SFTP-Kopie fehlgeschlagen: " + std::string(1199, 'a') + "ä");
}

}  // namespace
}  // namespace tandemix::remote
