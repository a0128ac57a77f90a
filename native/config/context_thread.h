#pragma once
// Building the AppContext on its own thread with an 8 MiB stack, as start-up does it.

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>

#include "config/app_context.h"
#include "platform/io_error.h"

namespace tandemix::config {

inline constexpr std::size_t kContextStackBytes = 8 * 1024 * 1024;
inline constexpr const char* kContextThreadName = "gen-context";  // 15 characters at most on Linux

// Where the building thread leaves the finished context for start-up to take.
struct ContextSlot {
  std::mutex mu;  // guards context
  std::optional<AppContext> context;
};

using ContextBuilder = AppContext (*)(AssetSet);

// What the building thread owns: the asset set and its reference to the shared slot.
struct ContextClosure {
  AssetSet assets;
  std::shared_ptr<ContextSlot> slot;
  ContextBuilder builder = build_app_context;
};

// Thread body: builds the context, stores it in the slot (replacing anything there) and drops
// the closure's reference to the slot.
void run_context_thread(ContextClosure closure);

// Starts the building thread with the given stack, waits for it and hands out the context.
// Errors: "unable to create thread with 8MiB stack" when the thread cannot start, "the generated
// context failed during creation" when the build ended without a context.
Result<AppContext> try_generate_app_context(AssetSet assets, std::size_t stack_bytes = kContextStackBytes,
                                            ContextBuilder builder = build_app_context);

// Start-up's form: the context, or the error on standard error and exit status 101.
AppContext generate_app_context(AssetSet assets, std::size_t stack_bytes = kContextStackBytes,
                                ContextBuilder builder = build_app_context);

}  // namespace tandemix::config
