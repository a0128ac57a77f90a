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

// `list_dir`'s answer in columns as the page's bridge hands it on: {entries: [...], skipped}
// (listing_columns_test checks the bridge's own expansion against the entries written whole).
inline nlohmann::json listing_from_columns(const nlohmann::json& c) {
  nlohmann::json entries = nlohmann::json::array();
  const auto& texts = c.at("texts");
  for (size_t i = 0; i < c.at("names").size(); ++i) {
    const int flags = c.at("flags")[i].get<int>();
    const auto& name = c.at("names")[i];
    entries.push_back({{"name", name},
                       {"path", c.contains("paths") ? c.at("paths")[i]
                                                    : nlohmann::json(c.at("prefix").get<std::string>() +
                                                                     name.get<std::string>())},
                       {"isDir", (flags & 1) != 0},
                       {"isSymlink", (flags & 2) != 0},
                       {"size", c.at("size")[i]},
                       {"mtime", c.at("mtime")[i]},
                       {"ext", texts[c.at("ext")[i].get<size_t>()]},
                       {"hidden", (flags & 4) != 0},
                       {"birthTime", c.at("birthTime")[i]},
                       {"kind", texts[c.at("kind")[i].get<size_t>()]},
                       {"owner", texts[c.at("owner")[i].get<size_t>()]},
                       {"group", texts[c.at("group")[i].get<size_t>()]},
                       {"modeStr", texts[c.at("modeStr")[i].get<size_t>()]}});
  }
  return {{"entries", std::move(entries)}, {"skipped", c.at("skipped")}};
}

// Dispatches `name` and answers its first answer (a listing as the page's callers read it).
inline Answer call_command(const std::string& name, nlohmann::json payload, AppHandle* app,
                           const ManagedState* state) {
  const Call c = start_command(name, std::move(payload), app, state);
  Answer answer = first_answer(c, name);
  if (name == "list_dir" && answer.ok) answer.value = listing_from_columns(answer.value);
  return answer;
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
