/*
 * Builds the check and install callbacks that the web-view shell calls for a page. Both capture
 * the same shared updater, which lives as long as either callback does. A failed result from the
 * updater becomes an exception with its error text.
 */
#include "shell/updater_hooks.h"

#include <memory>
#include <stdexcept>

#include "webview/updater.h"

namespace tandemix {

webview::UpdaterHooks updater_hooks(const config::AppContext& context) {
  // One updater for the process: an install may only take the update its last check offered.
  webview::UpdaterOptions options;
  options.allow_loopback_http = context.updater.allow_loopback_http;
  auto updater = std::make_shared<webview::Updater>(context.updater, context.identity.version, options);
  webview::UpdaterHooks hooks;
  hooks.check = [updater](const CancelFlag& cancel) -> nlohmann::json {
    auto offer = updater->check(cancel);
    if (!offer.ok()) throw std::runtime_error(offer.error().text());
    // JSON null tells the page that there is no update.
    return offer.value() ? offer.value()->to_json() : nlohmann::json(nullptr);
  };
  hooks.install = [updater](const nlohmann::json& update, const std::function<void(const nlohmann::json&)>& on_event,
                            const CancelFlag& cancel) {
    // Only the version string is taken from the page's object; anything without one is refused
    // before the updater is called.
    if (!update.is_object() || !update.contains("version") || !update["version"].is_string())
      throw std::runtime_error("no update to install");
    // The lambda borrows on_event by reference, so it is valid only while this call runs.
    Status done = updater->download_and_install(update["version"].get<std::string>(),
                                                [&](const webview::UpdateEvent& e) { on_event(e.to_json()); }, cancel);
    if (!done.ok()) throw std::runtime_error(done.error().text());
  };
  return hooks;
}

}  // namespace tandemix
