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
  // nothing, when this build configures no endpoint or key.
  Result<std::optional<UpdateInfo>> check();

  // Downloads the update, reports each step, verifies the signature and installs it. Only one
  // install runs in the process at a time; a second caller waits for the first to finish.
  Status download_and_install(const UpdateInfo& update, const UpdateEventHandler& on_event);

  // The same for the update of this version that the latest check offered.
  Status download_and_install(const std::string& version, const UpdateEventHandler& on_event);

 private:
  config::UpdaterConfig config_;
  std::string current_version_;
  UpdaterOptions options_;
  std::mutex mu_;                        // guards last_offer_
  std::optional<UpdateInfo> last_offer_;
};

}  // namespace tandemix::webview
