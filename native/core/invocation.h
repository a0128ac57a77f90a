#pragma once
// The contract between the web-view shell and the command handler: one call from a page
// (name, payload, resolver), the running application as native code sees it, and the
// managed state registered at start-up.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "platform/json_read.h"

namespace tandemix {

// Answers one command call. Thread-safe; the first answer wins, later ones are dropped.
// The answer is posted to the main context; neither call waits for it to be delivered.
class Resolver {
 public:
  virtual ~Resolver() = default;
  virtual void resolve(nlohmann::json value) = 0;
  virtual void reject(std::string error) = 0;
  // An answer already written as JSON text (keeps its key order). The text must be valid JSON
  // produced by our own serialiser; the default reads it back (strings as bytes) and calls resolve.
  virtual void resolve_serialized(std::string json_text) { resolve(read_json_bytes(json_text).value()); }
  // Keeps `held` alive until the next answer has been handed to the page (a resolver that does
  // not deliver anywhere may drop it at once).
  virtual void keep_until_delivered(std::shared_ptr<void> held) {}
};

// The running application as native code sees it.
class AppHandle {
 public:
  virtual ~AppHandle() = default;
  // Any thread. Queued and delivered to every window on the main thread, in emission order.
  virtual void emit(const std::string& event, const nlohmann::json& payload) = 0;
  // Any thread. The same with a payload already written as JSON text by our own serialiser
  // (keeps its key order).
  virtual void emit_serialized(const std::string& event, std::string payload_json) {
    emit(event, read_json_bytes(payload_json).value());
  }
  // Any thread. To the focused window when there is one, else to every window.
  virtual void emit_to_focused(const std::string& event, const nlohmann::json& payload) = 0;
  // Main thread. Opens a further window "win-N" with the main page; returns its label.
  virtual std::string open_new_window() = 0;
  // Main thread. Whether any window of the application is visible.
  virtual bool any_window_visible() const = 0;
  // Main thread. Ends the event loop the normal way (pages write their storage), then starts
  // the program anew in this process with the same arguments; returns at once.
  virtual void restart() = 0;
};

// Objects registered once under their type before the application runs; shared by all windows.
class ManagedState {
 public:
  template <class T>
  void manage(std::shared_ptr<T> value) {
    std::lock_guard<std::mutex> lock(mu_);
    items_.emplace(std::type_index(typeid(T)), std::move(value));
  }
  template <class T>
  std::shared_ptr<T> try_get() const {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = items_.find(std::type_index(typeid(T)));
    return it == items_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
  }
  // A state that was never registered is a programming error: the program stops with a message.
  template <class T>
  T& get() const {
    auto value = try_get<T>();
    if (!value) fail_unregistered(typeid(T).name());
    return *value;
  }

 private:
  [[noreturn]] static void fail_unregistered(const char* type_name);
  mutable std::mutex mu_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> items_;
};

// What a command body may reach besides its arguments.
struct CommandContext {
  AppHandle* app = nullptr;           // never null in the running program
  const ManagedState* state = nullptr;
  template <class T>
  T& get() const { return state->get<T>(); }
};

// One command call from a page.
struct Invocation {
  std::string name;
  nlohmann::json payload = nlohmann::json::object();  // absent payload = {}
  std::shared_ptr<Resolver> resolver;
  CommandContext context;
  std::string window_label;  // the window that sent the call
};

// Returns true when the name is known (the call is then answered exactly once), false otherwise
// (the shell then rejects with "Command {name} not found").
using CommandHandler = std::function<bool(Invocation)>;

}  // namespace tandemix
