#pragma once
// The updater the shell offers to pages: asks the configured manifest whether a newer version
// exists, downloads its package, checks the package's minisign signature and only then puts it in
// place of the installed program. Both calls block; the shell runs them on the blocking pool.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "config/app_context.h"
#include "core/cancel_flag.h"
#include "platform/io_error.h"

namespace tandemix::webview {

// An offered update. The page sees version, currentVersion, date and body; the download
// address and signature stay on the native side.
struct UpdateInfo {
  std::string version;
  std::string current_version;
  std::optional<std::string> date;
  std::string body;
  std::string url;
  std::string signature;

  // {"version", "currentVersion", "date" (null when unknown), "body"}
  nlohmann::json to_json() const;
};

// One step of a download: "Started" (size when known), "Progress" (one received piece), "Finished".
struct UpdateEvent {
  enum class Kind { Started, Progress, Finished };
  Kind kind = Kind::Started;
  std::optional<std::uint64_t> content_length;  // Started only
  std::uint64_t chunk_length = 0;               // Progress only

  // {"event":"Started","data":{"contentLength":N}}, {"event":"Progress","data":{"chunkLength":N}},
  // {"event":"Finished"}
  nlohmann::json to_json() const;
};

using UpdateEventHandler = std::function<void(const UpdateEvent&)>;

struct UpdaterOptions {
  std::string install_target;  // the file to replace; empty = the running executable
  // Tests only: accept http://127.0.0.1 for the manifest and the package. Never set in the program.
  bool allow_loopback_http = false;
  std::uint64_t max_package_bytes = 512ull * 1024 * 1024;
};

class Updater {
 public:
  // `current_version` is the installed version ("0.5.18").
  Updater(config::UpdaterConfig config, std::string current_version, UpdaterOptions options = {});

  // The newer version the manifest offers, or nullopt when there is none. Fails, fetching
  // nothing, when this build configures no endpoint or key; a set `cancel` ends it early.
  Result<std::optional<UpdateInfo>> check(const CancelFlag& cancel = CancelFlag());

  // Downloads the update, reports each step, verifies the signature and installs it. Installs of
  // different versions run one after the other. An install of a version that this process is
  // installing or has installed joins that one: it downloads nothing, reports "Started" without
  // a length, then "Finished" once that one ends, and has its outcome. A set `cancel` ends the
  // call with nothing installed (unless the file was already being replaced). Every failure says
  // that nothing was installed.
  Status download_and_install(const UpdateInfo& update, const UpdateEventHandler& on_event,
                              const CancelFlag& cancel = CancelFlag());

  // The same for the update of this version that the latest check offered.
  Status download_and_install(const std::string& version, const UpdateEventHandler& on_event,
                              const CancelFlag& cancel = CancelFlag());

 private:
  // The download, the check and the replacement, one install of the process at a time.
  Status install_now(const UpdateInfo& update, const std::string& target, const UpdateEventHandler& on_event,
                     const CancelFlag& cancel);

  config::UpdaterConfig config_;
  std::string current_version_;
  UpdaterOptions options_;
  std::mutex mu_;                        // guards last_offer_
  std::optional<UpdateInfo> last_offer_;
};

// Any thread. Whether an install (or a hold) runs in this process now.
bool update_install_running();

// Main thread. Runs `then` once no install runs: at once when none does, else on the main
// context after the last one ends. The loop keeps running meanwhile.
void after_update_installs(std::function<void()> then);

// Tests only: counts as a running install while it lives.
class UpdateInstallHold {
 public:
  UpdateInstallHold();
  ~UpdateInstallHold();
  UpdateInstallHold(const UpdateInstallHold&) = delete;
  UpdateInstallHold& operator=(const UpdateInstallHold&) = delete;
};

}  // namespace tandemix::webview
