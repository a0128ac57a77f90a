#include "shell/updater_hooks.h"

namespace tandemix {

webview::UpdaterHooks updater_hooks(const config::AppContext&) { return {}; }

}  // namespace tandemix
