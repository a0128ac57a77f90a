#pragma once
// Test helper: runs a test again on an X display and D-Bus session of its own
// (tests/support/with-display), for tests of windows, icons and the clipboard:
//
//   TEST(Suite, Name) {
//     TX_RERUN_WITH_DISPLAY();
//     ... GTK is initialised here ...
//   }
//
// Include as "../../tests/support/display.h".

#include <gtk/gtk.h>

#include <cstdlib>
#include <string>

#include "rerun_test.h"

namespace tandemix::test_support {

inline constexpr const char* kDisplayVariable = "TANDEMIX_TEST_DISPLAY";

// True only in a process that with-display started for this purpose.
inline bool on_test_display() {
  return std::getenv(kDisplayVariable) && std::getenv("DISPLAY");
}

inline std::string rerun_with_display(const std::string& test_name) {
  return rerun_test({std::string(TANDEMIX_SOURCE_DIR) + "/tests/support/with-display"}, test_name,
                    {{kDisplayVariable, "1"}});
}

}  // namespace tandemix::test_support

// In a test body: without the test display, runs this test again on one, expects it to pass and
// returns; on it, initialises GTK, so the rest of the body runs there.
#define TX_RERUN_WITH_DISPLAY()                                                          \
  if (!::tandemix::test_support::on_test_display()) {                                    \
    EXPECT_EQ(::tandemix::test_support::rerun_with_display(                              \
                  ::tandemix::test_support::current_test_name()),                        \
              "");                                                                       \
    return;                                                                              \
  }                                                                                      \
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display"
