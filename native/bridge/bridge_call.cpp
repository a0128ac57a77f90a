/*
 * Carries the result of main-thread work back to a bridge caller as a status and a malloc'd
 * message. Off the main thread, await_on_main queues the wrapped work, waits on the call's signal
 * and lets finish translate the outcome. The call is held by shared pointers, so its cells outlive
 * a caller that stopped waiting.
 */
#include "bridge/bridge_call.h"

#include "bridge/tx_bridge.h"

#include <glib.h>

#include <cstdlib>
#include <cstring>

namespace tandemix::bridge {

char* heap_copy(const std::string& text) {
  auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

std::int32_t finish(const Outcome& outcome, char** err) {
  // A status of zero or above leaves *err untouched.
  if (outcome.status < 0 && err) {
    const bool readable = outcome.message &&
                          g_utf8_validate(outcome.message->data(),
                                          static_cast<gssize>(outcome.message->size()), nullptr);
    *err = heap_copy(readable ? *outcome.message : std::string("unknown error"));
  }
  return outcome.status;
}

std::int32_t await_on_main(const std::shared_ptr<PendingCall>& call, std::function<void()> work,
                           std::optional<std::chrono::milliseconds> limit, std::int32_t exception_status,
                           const std::string& timeout_message, char** err) {
  auto guarded_work = [call, work = std::move(work), exception_status] {
    try {
      work();
    } catch (const std::exception& e) {
      call->outcome.fail(exception_status, e.what());
      call->done.signal();
    } catch (...) {
      call->outcome.status = exception_status;
      call->done.signal();
    }
  };
  if (on_main_thread()) {
    guarded_work();
    return TX_OK;
  }
  // Shares ownership of the whole call while pointing at its signal only.
  std::shared_ptr<Completion> done(call, &call->done);
  if (!run_on_main_until_signalled(std::move(guarded_work), done, limit)) {
    // A separate outcome, because the late work may be writing call->outcome at this moment.
    Outcome late;
    late.fail(TX_TIMED_OUT, timeout_message);
    return finish(late, err);
  }
  return finish(call->outcome, err);
}

}  // namespace tandemix::bridge
