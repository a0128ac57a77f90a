#pragma once
// What one bridge call shares with its main-thread work (status and message), the guard that
// turns an exception in the work into a status, and the message copy handed to the caller.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "bridge/main_thread.h"

namespace tandemix::bridge {

// The result cells of one call. Written by the work, read by the caller after the work has run.
struct Outcome {
  std::int32_t status = 0;
  std::optional<std::string> message;
  void fail(std::int32_t failure, std::string text) {
    status = failure;
    message = std::move(text);
  }
};

// Runs the work; an exception leaving it sets `exception_status` with its what() as the message
// (none for an exception that is no std::exception).
template <class Work>
void guarded(Outcome& outcome, std::int32_t exception_status, Work&& work) {
  try {
    work();
  } catch (const std::exception& e) {
    outcome.fail(exception_status, e.what());
  } catch (...) {
    outcome.status = exception_status;
    outcome.message.reset();
  }
}

// What a waiting call shares with main-thread work whose answer comes later (from a toolkit
// callback, on any thread): the outcome and the signal that it is complete. Calls that carry a
// result derive from it.
struct PendingCall {
  Outcome outcome;
  Completion done;
};

// Starts `work` on the main thread, which must signal call->done once call->outcome (and any
// result) is written, and waits for that at most `limit` (none: without limit). An exception
// leaving `work` sets `exception_status` and signals at once. Answers the status, with the
// message copied to *err as `finish` does: the work's, or -4 with `timeout_message` when the
// limit passed first; the work may then still finish and write into cells that still exist. On
// the main thread the work only starts and 0 is answered: nothing there may wait for the loop.
std::int32_t await_on_main(const std::shared_ptr<PendingCall>& call, std::function<void()> work,
                           std::optional<std::chrono::milliseconds> limit, std::int32_t exception_status,
                           const std::string& timeout_message, char** err);

// A malloc copy of the text (null when out of memory).
char* heap_copy(const std::string& text);

// The outcome's status; when it is a failure (negative) and `err` is given, *err receives a heap
// copy of the message, or of "unknown error" when there is none or it is not UTF-8.
std::int32_t finish(const Outcome& outcome, char** err);

}  // namespace tandemix::bridge
