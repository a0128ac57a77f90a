#pragma once
// What a command body is: a function of the read arguments and the call's context that answers
// a JSON value or an error text. Bodies in every subsystem include this header.

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <utility>

#include "core/command_args.h"
#include "core/invocation.h"

namespace tandemix {

// An error text for the page: a sentence, an "err." key with U+001F arguments, or a marker.
struct CommandError {
  std::string text;
};

// The answer of a body: a JSON value (null for commands that return nothing), or an error text.
class CommandResult {
 public:
  // Anything that makes a JSON value: `return nullptr;`, `return "text";`, `return json{...};`.
  template <class T, std::enable_if_t<std::is_constructible_v<nlohmann::json, T> &&
                                          !std::is_same_v<std::decay_t<T>, CommandResult>,
                                      int> = 0>
  CommandResult(T&& value) : value_(std::forward<T>(value)) {}  // NOLINT: implicit by design
  CommandResult(CommandError error) : error_(std::move(error.text)), ok_(false) {}  // NOLINT
  // An answer already written as JSON text by our own serialiser: sent as it is, key order kept.
  // `held` (when given) is kept alive until the page has been handed the answer.
  static CommandResult serialized(std::string json_text, std::shared_ptr<void> held = {}) {
    CommandResult result(nullptr);
    result.serialized_ = std::move(json_text);
    result.is_serialized_ = true;
    result.held_ = std::move(held);
    return result;
  }
  // No answer at all: the process is about to be replaced (restart_application). The call stays
  // open; its resolver is kept alive, so it is not rejected as ended without an answer either.
  static CommandResult unanswered() {
    CommandResult result(nullptr);
    result.unanswered_ = true;
    return result;
  }
  bool ok() const { return ok_; }
  bool is_unanswered() const { return unanswered_; }
  bool is_serialized() const { return is_serialized_; }
  const nlohmann::json& value() const { return value_; }
  const std::string& serialized_text() const { return serialized_; }
  // Moves the serialised text out (a large answer is not copied on its way to the page).
  std::string take_serialized_text() { return std::move(serialized_); }
  std::shared_ptr<void> take_held() { return std::move(held_); }
  const std::string& error() const { return error_; }

 private:
  nlohmann::json value_;
  std::string serialized_;
  std::shared_ptr<void> held_;
  std::string error_;
  bool ok_ = true;
  bool is_serialized_ = false;
  bool unanswered_ = false;
};

using CommandBody =
    std::function<CommandResult(const CommandArgs& args, const CommandContext& context)>;

}  // namespace tandemix
