// Only this function may live in this file: the test variant of the program links another
// compilation of it in its place, which works only while nothing else here is needed.
#include "config/update_feed.h"

#ifndef TANDEMIX_UPDATE_ENDPOINT
#define TANDEMIX_UPDATE_ENDPOINT ""
#endif
#ifndef TANDEMIX_UPDATE_PUBKEY
#define TANDEMIX_UPDATE_PUBKEY ""
#endif
#ifndef TANDEMIX_UPDATE_LOOPBACK
#define TANDEMIX_UPDATE_LOOPBACK 0
#endif

namespace tandemix::config {

UpdaterConfig update_feed_settings() {
  UpdaterConfig u;
  std::string endpoint = TANDEMIX_UPDATE_ENDPOINT;
  if (!endpoint.empty()) u.endpoints.push_back(std::move(endpoint));
  u.pubkey = TANDEMIX_UPDATE_PUBKEY;
  u.allow_loopback_http = TANDEMIX_UPDATE_LOOPBACK != 0;
  return u;
}

}  // namespace tandemix::config
