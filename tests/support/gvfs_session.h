#pragma once
// Test helper: runs one test again where GVfs can mount shares without touching this machine:
// a private mount namespace, a D-Bus session of its own (gvfsd and gvfsd-fuse are started on
// demand through it) and a fresh home and runtime folder, so the shares appear below
// $XDG_RUNTIME_DIR/gvfs of that run only. Include as "../../tests/support/gvfs_session.h".
//
//   TEST(Suite, Name) {
//     TX_RERUN_IN_GVFS_SESSION();
//     auto server = ... a WebDAV server on 127.0.0.1 ...;
//     ASSERT_EQ(test_support::gio_mount("dav://127.0.0.1:" + port + "/"), "");
//     ... $XDG_RUNTIME_DIR/gvfs/dav:host=127.0.0.1,port=...,ssl=false ...
//   }

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "rerun_test.h"
#include "temp_folder.h"

namespace tandemix::test_support {

inline constexpr const char* kGvfsSessionVariable = "TANDEMIX_TEST_GVFS_SESSION";

// True in the re-run that has its own bus and mount namespace.
inline bool in_gvfs_session() {
  return std::getenv(kGvfsSessionVariable) && std::getenv("DBUS_SESSION_BUS_ADDRESS") &&
         in_private_mount_namespace();
}

// With `keyring`, gnome-keyring's login keyring is created and unlocked in the session first (a
// throwaway password), as on a desktop, so GVfs finds logins kept there. With `own_network`, in
// a network namespace of its own too (only "lo", down until a test brings it up), for servers
// that need fixed ports (nfs_server.h).
inline std::string rerun_in_gvfs_session(const std::string& test_name, bool keyring = false,
                                         bool own_network = false) {
  TempFolder home;
  const std::string runtime = home / "run";
  ::mkdir(runtime.c_str(), 0700);
  std::vector<std::string> command = {"/usr/bin/unshare", "--mount", "--propagation", "private"};
  // An ordinary user may mount (FUSE included) in a mount namespace of a user namespace of its own.
  if (geteuid() != 0) command.push_back("--map-root-user");
  if (own_network) command.push_back("--net");
  command.insert(command.end(), {"/usr/bin/dbus-run-session", "--"});
  if (keyring) {
    command.insert(command.end(), {"/bin/sh", "-c",
                                   "printf tandemix-test | gnome-keyring-daemon --unlock --components=secrets "
                                   ">/dev/null 2>&1 || exit 1; exec \"$@\"",
                                   "sh"});
  }
  // HOME before the bus starts: daemons it activates take the bus's environment.
  return rerun_test(command, test_name,
                    {{kGvfsSessionVariable, "1"},
                     {kParentMountNsVariable, mount_namespace_id()},
                     {"HOME", home.path()},
                     {"XDG_DATA_HOME", home / ".local/share"},
                     {"XDG_RUNTIME_DIR", runtime},
                     {"DISPLAY", std::nullopt}});
}

// `gio mount ARGS...` with nothing on standard input (a share that asks for a password fails);
// "" when it succeeded, else what it printed.
inline std::string gio_mount(std::vector<std::string> args) {
  ChildRequest request;
  request.program = "/usr/bin/gio";
  request.args = {"mount"};
  request.args.insert(request.args.end(), args.begin(), args.end());
  request.timeout = std::chrono::seconds(60);
  Result<ChildOutcome> outcome = run_child(std::move(request));
  if (!outcome) return "gio: " + outcome.error().text();
  return outcome.value().succeeded() ? "" : outcome.value().out + outcome.value().err;
}

// What `gio mount -l` lists right now.
inline std::string gio_mount_list() {
  ChildRequest request;
  request.program = "/usr/bin/gio";
  request.args = {"mount", "-l"};
  request.timeout = std::chrono::seconds(60);
  Result<ChildOutcome> outcome = run_child(std::move(request));
  return outcome ? outcome.value().out : "";
}

}  // namespace tandemix::test_support

// In a test body: outside the GVfs session, runs this test again inside one, expects it to pass
// and returns; inside, does nothing, so the rest of the body runs there.
#define TX_RERUN_IN_GVFS_SESSION()                                                              \
  if (!::tandemix::test_support::in_gvfs_session()) {                                           \
    EXPECT_EQ(::tandemix::test_support::rerun_in_gvfs_session(                                  \
                  ::tandemix::test_support::current_test_name()),                               \
              "");                                                                              \
    return;                                                                                     \
  }

// As TX_RERUN_IN_GVFS_SESSION, with the login keyring unlocked in the session.
#define TX_RERUN_IN_GVFS_SESSION_WITH_KEYRING()                                                 \
  if (!::tandemix::test_support::in_gvfs_session()) {                                           \
    EXPECT_EQ(::tandemix::test_support::rerun_in_gvfs_session(                                  \
                  ::tandemix::test_support::current_test_name(), true),                         \
              "");                                                                              \
    return;                                                                                     \
  }

// As TX_RERUN_IN_GVFS_SESSION, in a network namespace of its own as well.
#define TX_RERUN_IN_GVFS_SESSION_WITH_OWN_NETWORK()                                             \
  if (!::tandemix::test_support::in_gvfs_session()) {                                           \
    EXPECT_EQ(::tandemix::test_support::rerun_in_gvfs_session(                                  \
                  ::tandemix::test_support::current_test_name(), false, true),                  \
              "");                                                                              \
    return;                                                                                     \
  }
