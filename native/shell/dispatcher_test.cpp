/*
 * Sends near misses of one command name through both entry points and checks that neither takes
 * them.
 */
#include "shell/dispatcher.h"

#include <gtest/gtest.h>

#include <string>

#include "core/dispatch_test_util.h"
#include "shell/command_table.h"

namespace tandemix {
namespace {

using testing_support::Call;
using testing_support::FakeApp;
using testing_support::make_call;

// The real table: misspelt names reach the shell's not-found answer.
TEST(Dispatcher, RealTableMatchesExactNamesOnly) {
  FakeApp app;
  ManagedState state;
  // Covers a capital first letter, a trailing space, all capitals, and a hyphen in place of the
  // underscore.
  for (const std::string name : {"List_dir", "list_dir ", "LIST_DIR", "list-dir"}) {
    Call c = make_call(name, {{"path", "/"}, {"showHidden", false}}, &app, &state);
    EXPECT_FALSE(dispatch_command(c.invocation)) << name;
    EXPECT_FALSE(invoke_handler(c.invocation)) << name;
    // Still no answer after both calls, which leaves the resolver free for the shell's rejection.
    EXPECT_EQ(c.resolver->count(), 0u) << name;
  }
}

}  // namespace
}  // namespace tandemix
