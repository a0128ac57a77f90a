#pragma once
// Test helpers that run one test again with a secret service of its own (or with none at all),
// so that keychain tests never touch the machine's keyrings. Include as
// "../../tests/support/keyring_session.h".
//
//   TEST(Suite, Name) {
//     TX_RERUN_IN_KEYRING_SESSION();   // a private D-Bus session, gnome-keyring's login
//     ... find_secret, store_secret ... // keyring created and unlocked in a fresh home
//   }
//
//   TEST(Suite, Name) {
//     TX_RERUN_WITHOUT_SESSION_BUS();  // no session bus can be found at all
//     ...
//   }

#include <libsecret/secret.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "rerun_test.h"
#include "temp_folder.h"

namespace tandemix::test_support {

inline constexpr const char* kKeyringSessionVariable = "TANDEMIX_TEST_KEYRING_SESSION";
inline constexpr const char* kNoBusVariable = "TANDEMIX_TEST_NO_SESSION_BUS";

// True in the re-run that has its own session bus and unlocked login keyring.
inline bool in_keyring_session() {
  return std::getenv(kKeyringSessionVariable) && std::getenv("DBUS_SESSION_BUS_ADDRESS");
}

// True in the re-run that has no session bus.
inline bool without_session_bus() {
  return std::getenv(kNoBusVariable) && !std::getenv("DBUS_SESSION_BUS_ADDRESS");
}

// Runs `test_name` in dbus-run-session with a fresh home and runtime folder, after
// gnome-keyring-daemon has created and unlocked the login keyring with a throwaway password.
inline std::string rerun_in_keyring_session(const std::string& test_name) {
  TempFolder home;
  const std::string runtime = home / "run";
  ::mkdir(runtime.c_str(), 0700);
  return rerun_test(
      {"/usr/bin/dbus-run-session", "--", "/bin/sh", "-c",
       "printf tandemix-test | gnome-keyring-daemon --unlock --components=secrets "
       ">/dev/null 2>&1 || exit 1; exec \"$@\"",
       "sh"},
      test_name,
      {{kKeyringSessionVariable, "1"},
       {"HOME", home.path()},
       {"XDG_DATA_HOME", home / ".local/share"},
       {"XDG_RUNTIME_DIR", runtime},
       {"DISPLAY", std::nullopt}});
}

// Runs `test_name` with no session bus: no address, no display to start one from, and an empty
// runtime folder (where a bus socket would otherwise be looked for).
inline std::string rerun_without_session_bus(const std::string& test_name) {
  TempFolder home;
  return rerun_test({"/usr/bin/env"}, test_name,
                    {{kNoBusVariable, "1"},
                     {"HOME", home.path()},
                     {"XDG_RUNTIME_DIR", home.path()},
                     {"DBUS_SESSION_BUS_ADDRESS", std::nullopt},
                     {"DISPLAY", std::nullopt}});
}

// Locks the default collection, as the desktop does when the user locks the keyring; true when
// it is locked afterwards.
inline bool lock_default_keyring() {
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, nullptr);
  if (!service) return false;
  SecretCollection* login = secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT,
                                                             SECRET_COLLECTION_NONE, nullptr, nullptr);
  bool locked = false;
  if (login) {
    GList* objects = g_list_append(nullptr, login);
    locked = secret_service_lock_sync(service, objects, nullptr, nullptr, nullptr);
    g_list_free(objects);
    g_object_unref(login);
  }
  g_object_unref(service);
  return locked;
}

}  // namespace tandemix::test_support

// Outside the setting that `in_setting` tests: runs this test again through `rerun`, expects it
// to pass and returns; inside, does nothing.
#define TX_RERUN_UNLESS_IN(in_setting, rerun)                                              \
  if (!::tandemix::test_support::in_setting()) {                                           \
    EXPECT_EQ(::tandemix::test_support::rerun(::tandemix::test_support::current_test_name()), ""); \
    return;                                                                                \
  }

#define TX_RERUN_IN_KEYRING_SESSION() TX_RERUN_UNLESS_IN(in_keyring_session, rerun_in_keyring_session)
#define TX_RERUN_WITHOUT_SESSION_BUS() TX_RERUN_UNLESS_IN(without_session_bus, rerun_without_session_bus)
