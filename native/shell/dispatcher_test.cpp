#include "shell/dispatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/dispatch_test_util.h"
#include "shell/command_table.h"

namespace tandemix {
namespace {

using nlohmann::json;
using testing_support::Call;
using testing_support::FakeApp;
using testing_support::make_call;

// The real table: misspelt names reach the shell's not-found answer; interim rows read their
// arguments before they say that they are not built.
TEST(Dispatcher, RealTableMatchesExactNamesOnly) {
  FakeApp app;
  ManagedState state;
  for (const std::string name : {"List_dir", "list_dir ", "LIST_DIR", "list-dir"}) {
    Call c = make_call(name, {{"path", "/"}, {"showHidden", false}}, &app, &state);
    EXPECT_FALSE(dispatch_command(c.invocation)) << name;
    EXPECT_FALSE(invoke_handler(c.invocation)) << name;
    EXPECT_EQ(c.resolver->count(), 0u) << name;
  }
}

TEST(Dispatcher, InterimCommandsReadTheirArgumentsFirst) {
  FakeApp app;
  ManagedState state;
  std::vector<Call> calls;
  for (const CommandRow& row : command_table()) {
    if (!is_interim(row)) continue;
    SCOPED_TRACE(std::string(row.name));
    std::string expected = "Command " + std::string(row.name) + " is not available yet";
    for (const ArgSpec& spec : row.args) {
      if (spec.type == ArgType::OptionalText || spec.type == ArgType::OptionalU16 ||
          spec.type == ArgType::OptionalU64 || spec.type == ArgType::OptionalRecord ||
          spec.type == ArgType::AnyJson) {
        continue;
      }
      expected = "invalid args `" + std::string(spec.key) + "` for command `" +
                 std::string(row.name) + "`: command " + std::string(row.name) +
                 " missing required key " + spec.key;
      break;
    }
    calls.push_back(make_call(std::string(row.name), json::object(), &app, &state));
    ASSERT_TRUE(dispatch_command(calls.back().invocation));
    auto a = calls.back().resolver->wait();
    ASSERT_TRUE(a.has_value());
    EXPECT_FALSE(a->ok);
    EXPECT_EQ(a->error, expected);
  }
}

}  // namespace
}  // namespace tandemix
