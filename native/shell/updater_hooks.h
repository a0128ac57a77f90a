#pragma once
// The updater as the web-view shell offers it to pages, built from the program's configuration.

#include "config/app_context.h"
#include "webview/shell_config.h"

namespace tandemix {

// Check and install calls over the configured update feed and key.
webview::UpdaterHooks updater_hooks(const config::AppContext& context);

}  // namespace tandemix
