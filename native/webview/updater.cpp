/*
 * Looks through the configured manifest addresses for a newer version, then downloads, verifies
 * and installs the package of an offered one. A check leaves its result in last_offer_, and
 * installing by version string works only from that record, while installing from an UpdateInfo
 * goes straight on. Both ways meet at begin_install, which either makes the call wait for another
 * run or sends it through install_now and closes the run with end_install. The package stays in
 * memory until its signature has been verified; only after that is the target file touched.
 */
#include "webview/updater.h"

#include "webview/minisign.h"
#include "webview/update_installs.h"
#include "webview/updater_fetch.h"
#include "webview/updater_install.h"
#include "webview/updater_manifest.h"

namespace tandemix::webview {
namespace {

IoError update_error(std::string message) { return IoError::own(IoErrorKind::Other, std::move(message)); }

// A failed install never leaves a changed program behind; its message says so.
IoError nothing_installed(const IoError& error) {
  return IoError::own(error.kind, error.text_with_path() + "; nothing was installed");
}

// Installs replace one file of the whole process: never two at once.
std::mutex& install_mutex() {
  // A function-local static is shared by all Updater objects, and its first initialisation is
  // thread-safe.
  static std::mutex mu;
  return mu;
}

// Both check and install_now call this before they fetch, so a build without a usable key fails
// without sending a request.
Result<MinisignPublicKey> configured_key(const config::UpdaterConfig& config) {
  if (config.pubkey.empty()) return update_error("no update key is configured in this build");
  return decode_minisign_public_key_setting(config.pubkey);
}

}  // namespace

nlohmann::json UpdateInfo::to_json() const {
  return {{"version", version},
          {"currentVersion", current_version},
          {"date", date ? nlohmann::json(*date) : nlohmann::json(nullptr)},
          {"body", body}};
}

// Started has a "data" object even when the length is unknown, so a page can look for
// contentLength without testing "data" first. Finished has none.
nlohmann::json UpdateEvent::to_json() const {
  switch (kind) {
    case Kind::Started: {
      nlohmann::json data = nlohmann::json::object();
      if (content_length) data["contentLength"] = *content_length;
      return {{"event", "Started"}, {"data", data}};
    }
    case Kind::Progress:
      return {{"event", "Progress"}, {"data", {{"chunkLength", chunk_length}}}};
    case Kind::Finished:
      break;
  }
  return {{"event", "Finished"}};
}

Updater::Updater(config::UpdaterConfig config, std::string current_version, UpdaterOptions options)
    : config_(std::move(config)), current_version_(std::move(current_version)), options_(std::move(options)) {}

Result<std::optional<UpdateInfo>> Updater::check(const CancelFlag& cancel) {
  if (config_.endpoints.empty()) return update_error("no update address is configured in this build");
  auto key = configured_key(config_);
  if (!key) return key.error();
  auto installed = config::SemVer::parse(current_version_);
  if (!installed) return installed.error();

  // The manifest is gathered in memory, so its body is capped at 4 MiB (4 * 1024 * 1024 = 4194304
  // bytes).
  FetchPolicy policy{options_.allow_loopback_http, 4 * 1024 * 1024, cancel};
  std::optional<IoError> last_failure;
  for (const auto& endpoint : config_.endpoints) {
    auto text = fetch_text(endpoint, policy);
    if (!text) {
      last_failure = text.error();
      continue;  // the next endpoint may answer
    }
    auto entry = parse_update_manifest(text.value(), update_platform_key(), installed.value());
    // Only a failed fetch moves on to the next endpoint. A manifest that arrived but does not
    // parse ends the check with its error and leaves last_offer_ as it was.
    if (!entry) return entry.error();
    std::lock_guard<std::mutex> lock(mu_);
    if (!entry.value()) {
      // Without this, an install by version could still use an offer that the feed has since
      // withdrawn.
      last_offer_.reset();
      return std::optional<UpdateInfo>();
    }
    const ManifestEntry& e = *entry.value();
    last_offer_ = UpdateInfo{e.version.to_string(), current_version_, e.pub_date, e.notes, e.url, e.signature};
    return std::optional<UpdateInfo>(*last_offer_);
  }
  // Reached only when every endpoint failed. The list is not empty, so last_failure holds the
  // error of the last one tried.
  return *last_failure;
}

Status Updater::download_and_install(const std::string& version, const UpdateEventHandler& on_event,
                                     const CancelFlag& cancel) {
  std::optional<UpdateInfo> offer;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Copied so that mu_ is free during the long install; a check on another thread may replace
    // last_offer_ meanwhile.
    offer = last_offer_;
  }
  if (!offer || offer->version != version)
    return nothing_installed(update_error("version " + version + " was not offered by the last update check"));
  return download_and_install(*offer, on_event, cancel);
}

Status Updater::download_and_install(const UpdateInfo& update, const UpdateEventHandler& on_event,
                                     const CancelFlag& cancel) {
  std::string target = options_.install_target;
  if (target.empty()) {
    auto self = running_executable_path();
    if (!self) return nothing_installed(self.error());
    target = self.value();
  }
  InstallTicket ticket = begin_install(target, update.version);
  if (ticket.joined) {
    on_event(UpdateEvent{UpdateEvent::Kind::Started, std::nullopt, 0});
    std::optional<Status> outcome = ticket.run->wait(cancel);
    if (!outcome) return nothing_installed(update_error(kUpdateCancelled));
    // Says only that the other run ended. Whether it succeeded is in the returned outcome, whose
    // error text the installing call has already completed.
    on_event(UpdateEvent{UpdateEvent::Kind::Finished, std::nullopt, 0});
    return *outcome;
  }
  Status outcome = install_now(update, target, on_event, cancel);
  if (!outcome.ok()) outcome = nothing_installed(outcome.error());
  // Success and failure both pass through here: joined calls and waiting restarts depend on the
  // run being closed.
  end_install(ticket.run, outcome);
  return outcome;
}

Status Updater::install_now(const UpdateInfo& update, const std::string& target, const UpdateEventHandler& on_event,
                            const CancelFlag& cancel) {
  // Held from the key check to the file replacement, so an install of another version waits here
  // before it sends its first event.
  std::lock_guard<std::mutex> one_install(install_mutex());

  // Everything that can be checked before the download is checked first.
  auto key = configured_key(config_);
  if (!key) return key.error();
  auto signature = parse_minisign_signature(update.signature);
  if (!signature) return signature.error();

  std::string package;
  FetchPolicy policy{options_.allow_loopback_http, options_.max_package_bytes, cancel};
  auto fetched = fetch_streamed(
      update.url, policy,
      [&](std::optional<std::uint64_t> length) {
        if (length) package.reserve(static_cast<std::size_t>(*length));
        on_event(UpdateEvent{UpdateEvent::Kind::Started, length, 0});
      },
      [&](std::string_view chunk) {
        package.append(chunk);
        on_event(UpdateEvent{UpdateEvent::Kind::Progress, std::nullopt, chunk.size()});
      });
  if (!fetched) return fetched.error();
  // Marks the end of the download only; the signature check and the replacement still follow and
  // can fail.
  on_event(UpdateEvent{UpdateEvent::Kind::Finished, std::nullopt, 0});

  if (auto verified = verify_minisign(key.value(), signature.value(), package); !verified)
    return verified.error();
  if (package.empty()) return update_error("the update package is empty");
  // The last point at which a cancel takes effect, because the replacement below does not look at
  // the flag.
  if (cancel.is_cancelled()) return update_error(kUpdateCancelled);
  if (auto installed = replace_file_atomically(target, package); !installed)
    return update_error("the update could not be installed: " + installed.error().text_with_path());
  return ok_status();
}

}  // namespace tandemix::webview
