/*
 * Keeps one process-wide list of share addresses, without duplicates, behind a mutex, and passes
 * each address to a desktop unmount step once the list is taken.
 */
#include "volumes/own_desktop_mounts.h"

#include <algorithm>
#include <mutex>

#include "platform/desktop_unmount.h"

namespace tandemix::volumes {
namespace {

std::mutex g_mu;
std::vector<std::string> g_uris;  // guarded by g_mu

}  // namespace

void note_own_desktop_mount(const std::string& uri) {
  std::lock_guard<std::mutex> lock(g_mu);
  if (std::find(g_uris.begin(), g_uris.end(), uri) == g_uris.end()) g_uris.push_back(uri);
}

std::vector<std::string> own_desktop_mounts() {
  std::lock_guard<std::mutex> lock(g_mu);
  return g_uris;
}

void unmount_own_desktop_mounts(std::chrono::milliseconds limit) {
  std::vector<std::string> uris;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    // Emptying the list under the lock lets the unmounts run without it; an address noted
    // meanwhile stays listed.
    uris.swap(g_uris);
  }
  for (auto it = uris.rbegin(); it != uris.rend(); ++it) run_desktop_step(DesktopStep::Unmount, *it, limit);
}

}  // namespace tandemix::volumes
