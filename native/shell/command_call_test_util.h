#pragma once
// Tests only: sends one command through the command table as the bridge does, with the test's own
// app handle and managed state, and waits for its first answer.

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "../../tests/support/main_loop.h"
#include "core/dispatch_test_util.h"
#include "shell/dispatcher.h"

namespace tandemix::testing_support {

// Dispatches `name`; fails the test when no row of the table takes it. The call's resolver keeps
// every answer.
inline Call start_command(const std::string& name, nlohmann::json payload, AppHandle* app,
                          const ManagedState* state) {
  Call c = make_call(name, std::move(payload), app, state);
  EXPECT_TRUE(dispatch_command(c.invocation)) << name;
  return c;
}

// The first answer to `c`, waiting up to 20 s; a missing answer fails the test and reads as the
// error "no answer".
inline Answer first_answer(const Call& c, const std::string& name) {
  const auto answer = c.resolver->wait();
  EXPECT_TRUE(answer.has_value()) << "no answer to " << name;
  return answer.value_or(Answer{false, nullptr, "no answer", ""});
}

// Dispatches `name` and answers its first answer.
inline Answer call_command(const std::string& name, nlohmann::json payload, AppHandle* app,
                           const ManagedState* state) {
  const Call c = start_command(name, std::move(payload), app, state);
  return first_answer(c, name);
}

// As call_command, for commands that answer from the GLib main loop: runs `meanwhile` after the
// dispatch, then iterates the main context until the answer comes.
inline Answer call_command_on_main_loop(const std::string& name, nlohmann::json payload, AppHandle* app,
                                        const ManagedState* state,
                                        const std::function<void()>& meanwhile = {}) {
  const Call c = start_command(name, std::move(payload), app, state);
  if (meanwhile) meanwhile();
  test_support::iterate_until([&] { return c.resolver->count() > 0; });
  return first_answer(c, name);
}

}  // namespace tandemix::testing_support
