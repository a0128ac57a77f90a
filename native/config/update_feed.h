#pragma once
// The update feed the program was built for. Kept in a file of its own so that the build can
// link the test variant of the program with other settings (see native/CMakeLists.txt).

#include "config/app_context.h"

namespace tandemix::config {

// Feed address, public key and loopback rule of this build; no endpoint when none is set.
UpdaterConfig update_feed_settings();

}  // namespace tandemix::config
