#pragma once
// What one bridge call shares with its main-thread work (status and message), the guard that
// turns an exception in the work into a status, and the message copy handed to the caller.

#include <cstdint>
#include <optional>
#include <string>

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

// A malloc copy of the text (null when out of memory).
char* heap_copy(const std::string& text);

// The outcome's status; when it is a failure and `err` is given, *err receives a heap copy of the
// message, or of "unknown error" when there is none or it is not UTF-8.
std::int32_t finish(const Outcome& outcome, char** err);

}  // namespace tandemix::bridge
