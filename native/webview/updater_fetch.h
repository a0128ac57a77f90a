#pragma once
// HTTP(S) transfers of the updater: the address rule, the manifest download and the package
// download with its size announcement and chunks.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/cancel_flag.h"
#include "platform/io_error.h"

namespace tandemix::webview {

struct FetchPolicy {
  // Tests only: also allow plain http to 127.0.0.1. Never set by the running program.
  bool allow_loopback_http = false;
  std::uint64_t max_bytes = 0;  // the body may not be larger; 0 = no limit
  CancelFlag cancel;            // once set, the transfer ends within a tenth of a second
};

// The message of a transfer ended by its cancel flag.
inline constexpr const char* kUpdateCancelled = "the update was cancelled";

// Succeeds for https addresses (and http://127.0.0.1 when the policy allows it).
Status check_update_address(std::string_view url, const FetchPolicy& policy);

// Receives the announced size (nullopt when the server gives none) before the first chunk.
using OnStart = std::function<void(std::optional<std::uint64_t> content_length)>;
// Receives the body piece by piece, in order.
using OnChunk = std::function<void(std::string_view chunk)>;

// Downloads the address; on_start is called exactly once on success, before any chunk. A set
// cancel flag ends it with kUpdateCancelled.
Status fetch_streamed(const std::string& url, const FetchPolicy& policy, const OnStart& on_start,
                      const OnChunk& on_chunk);

// Downloads the whole body of a small document.
Result<std::string> fetch_text(const std::string& url, const FetchPolicy& policy);

}  // namespace tandemix::webview
