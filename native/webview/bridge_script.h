#pragma once
// The document-start script that gives a page its door to the native half.

#include <string>

namespace tandemix::webview {

// Name of the script message handler the page posts to.
inline constexpr const char* kBridgeHandlerName = "tandemix";

// A fresh per-launch invocation key: 16 random bytes as 32 hex digits.
std::string new_invocation_key();

// The script injected before any page script runs. It defines `window.__TANDEMIX__` with
// `invoke(name, args)`, `shell(family, op, args)`, `listen(event, handler)` and `label`, and the
// event entry point the native side calls with the event name and payload as arguments.
std::string bridge_script(const std::string& invocation_key, const std::string& window_label);

// A script expression: the function that turns `list_dir`'s answer in columns back into the
// listing every caller reads ({entries: [{name, path, isDir, ...}], skipped}). The bridge script
// applies it to that command's answers.
std::string listing_expander_script();

// Constant-time comparison of a presented key with the launch's key.
bool invocation_key_matches(const std::string& presented, const std::string& expected);

}  // namespace tandemix::webview
