// The promise drag's C functions. File promises have no counterpart in this system's drag and drop,
// so a drag never starts; the resolution of requested files is the portable core.
#include "bridge/active_window.h"
#include "bridge/bridge_call.h"
#include "bridge/main_thread.h"
#include "bridge/promise_drops.h"
#include "bridge/tx_bridge.h"

extern "C" void tx_set_drop_callback(tx_drop_callback callback) {
  tandemix::bridge::promise_drops().set_callback(callback);
}

extern "C" int32_t tx_start_promise_drag(const char* const* paths, int32_t count, char** err) {
  using namespace tandemix::bridge;
  Outcome outcome;
  if (err) *err = nullptr;
  if (!paths || count < 1) {
    outcome.fail(TX_INVALID_ARGUMENTS, "invalid arguments");
    return finish(outcome, err);
  }
  g_debug("[Tandemix] tx_start_promise_drag paths=%d", count);
  run_on_main_and_wait([&] {
    guarded(outcome, TX_EXCEPTION, [&] {
      if (!active_window()) {
        outcome.fail(TX_INVALID_ARGUMENTS, "no window");
        return;
      }
      outcome.fail(TX_FAILED, "file promise drags are not available on this system");
    });
  });
  return finish(outcome, err);
}

extern "C" int32_t tx_resolve_promise(uint64_t id, int32_t action, char** err) {
  using namespace tandemix::bridge;
  Outcome outcome;
  if (err) *err = nullptr;
  run_on_main_and_wait([&] { guarded(outcome, TX_EXCEPTION, [&] { outcome = promise_drops().resolve(id, action); }); });
  return finish(outcome, err);
}
