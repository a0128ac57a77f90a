/*
 * Runs the context builder on a separate thread whose stack size the caller chooses, and waits for
 * the result. The closure carries the assets and a slot reference to the thread; the finished
 * context comes back through the slot. An exception in the builder leaves the slot empty, which
 * the starter turns into an error after the join.
 */
#include "config/context_thread.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace tandemix::config {
namespace {

struct ThreadStart {
  ContextClosure closure;
};

void* thread_main(void* arg) {
  // Takes ownership first, so the closure is freed however the build ends.
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(arg));
  pthread_setname_np(pthread_self(), kContextThreadName);
  try {
    run_context_thread(std::move(start->closure));
  } catch (...) {
    // The slot stays empty; start-up reports the failure after the join.
  }
  return nullptr;
}

}  // namespace

void run_context_thread(ContextClosure closure) {
  // Declared before the lock, so it is destroyed after it: the mutex is unlocked before this
  // reference, perhaps the last one, goes away.
  std::shared_ptr<ContextSlot> slot = std::move(closure.slot);
  // Built before locking; if the builder throws, the slot is left untouched.
  AppContext context = closure.builder(std::move(closure.assets));
  std::lock_guard<std::mutex> lock(slot->mu);
  slot->context = std::move(context);
}

Result<AppContext> try_generate_app_context(AssetSet assets, std::size_t stack_bytes, ContextBuilder builder) {
  auto slot = std::make_shared<ContextSlot>();
  auto start = std::make_unique<ThreadStart>(ThreadStart{ContextClosure{std::move(assets), slot, builder}});
  const auto not_started = IoError::own(IoErrorKind::Other, "unable to create thread with 8MiB stack");

  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return not_started;
  pthread_t thread;
  int rc = pthread_attr_setstacksize(&attr, stack_bytes);
  // Passes the pointer without giving it up, since a failed create leaves nobody else to free it.
  if (rc == 0) rc = pthread_create(&thread, &attr, thread_main, start.get());
  pthread_attr_destroy(&attr);
  if (rc != 0) return not_started;  // start (and with it the closure's slot reference) is dropped here
  start.release();                  // the thread owns it now
  // After the join the thread has stored its context or failed, so an empty slot means failure.
  pthread_join(thread, nullptr);

  std::lock_guard<std::mutex> lock(slot->mu);
  if (!slot->context)
    return IoError::own(IoErrorKind::Other, "the generated context failed during creation");
  AppContext context = std::move(*slot->context);
  slot->context.reset();
  return context;
}

AppContext generate_app_context(AssetSet assets, std::size_t stack_bytes, ContextBuilder builder) {
  auto context = try_generate_app_context(std::move(assets), stack_bytes, builder);
  if (!context.ok()) {
    std::fprintf(stderr, "%s\n", context.error().text().c_str());
    std::exit(101);
  }
  return std::move(context.value());
}

}  // namespace tandemix::config
