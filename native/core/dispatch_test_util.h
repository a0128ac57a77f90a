#pragma once
// Test doubles for command calls: a resolver that records every answer (and lets a test wait for
// one), an application handle that records events, and a helper that builds an invocation.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/json_read.h"
#include "platform/json_write.h"
#include "core/invocation.h"

namespace tandemix::testing_support {

struct Answer {
  bool ok = false;
  nlohmann::json value;    // as the page reads it: bytes that are not UTF-8 in their text form
  std::string error;       // the error text as the native side wrote it (bytes)
  std::string serialized;  // the text of an answer sent already serialised, else empty
};

// Records every answer, not only the first, so a test can prove there was exactly one. Values go
// through the JSON writer and reader as they do on their way to the page.
class RecordingResolver : public Resolver {
 public:
  void resolve(nlohmann::json value) override {
    add({true, read_json_text(json_text(value)).value(), {}, {}});
  }
  void reject(std::string error) override { add({false, nullptr, std::move(error), {}}); }
  void resolve_serialized(std::string text) override {
    add({true, read_json_text(text).value(), {}, std::move(text)});
  }
  // Kept as the bridge keeps it, past the answer (the bridge drops it once delivered).
  void keep_until_delivered(std::shared_ptr<void> held) override {
    std::lock_guard<std::mutex> lock(mu_);
    kept_ = std::move(held);
  }
  std::shared_ptr<void> kept() {
    std::lock_guard<std::mutex> lock(mu_);
    return kept_;
  }

  // The first answer, waiting up to 20 s for it; none when it never came.
  std::optional<Answer> wait() {
    std::unique_lock<std::mutex> lock(mu_);
    if (!cv_.wait_for(lock, std::chrono::seconds(20), [&] { return !answers_.empty(); })) {
      return std::nullopt;
    }
    return answers_.front();
  }
  std::size_t count() {
    std::lock_guard<std::mutex> lock(mu_);
    return answers_.size();
  }

 private:
  void add(Answer a) {
    std::lock_guard<std::mutex> lock(mu_);
    answers_.push_back(std::move(a));
    cv_.notify_all();
  }
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<Answer> answers_;
  std::shared_ptr<void> kept_;
};

// A gate that tasks wait at until the test opens it; opening twice is harmless.
class Gate {
 public:
  void open() {
    std::lock_guard<std::mutex> lock(mu_);
    open_ = true;
    cv_.notify_all();
  }
  void wait() {
    std::unique_lock<std::mutex> lock(mu_);
    cv_.wait(lock, [&] { return open_; });
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool open_ = false;
};

class FakeApp : public AppHandle {
 public:
  void emit(const std::string& event, const nlohmann::json&) override {
    std::lock_guard<std::mutex> lock(mu_);
    events_.push_back(event);
  }
  void emit_to_focused(const std::string& event, const nlohmann::json& payload) override {
    emit(event, payload);
  }
  std::string open_new_window() override { return "win-1"; }
  bool any_window_visible() const override { return true; }
  void restart() override {}

 private:
  std::mutex mu_;
  std::vector<std::string> events_;
};

// One call with a fresh recording resolver; the app and state outlive every call of a test.
struct Call {
  Invocation invocation;
  std::shared_ptr<RecordingResolver> resolver;
};

inline Call make_call(const std::string& name, nlohmann::json payload, AppHandle* app,
                      const ManagedState* state) {
  Call c;
  c.resolver = std::make_shared<RecordingResolver>();
  c.invocation.name = name;
  c.invocation.payload = std::move(payload);
  c.invocation.resolver = c.resolver;
  c.invocation.context.app = app;
  c.invocation.context.state = state;
  c.invocation.window_label = "main";
  return c;
}

}  // namespace tandemix::testing_support
