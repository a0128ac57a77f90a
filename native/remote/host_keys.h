#pragma once
// The keys a server shows, compared with the program's known_hosts, and trusting them.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/io_error.h"

namespace tandemix::remote {

// The answer of `remote_host_keys`.
struct RemoteHostKeys {
  std::string host;                       // as sent
  std::uint16_t port = 22;                // the port used
  std::vector<std::string> fingerprints;  // "ED25519 SHA256:…", one per key, in ssh-keygen's order
  bool trusted = false;                   // known_hosts holds one of the scanned keys for the host
  bool changed = false;                   // it holds keys for the host, none of them scanned now
};

// The page's JSON object: host, port, fingerprints, trusted, changed, in this order.
std::string remote_host_keys_json(const RemoteHostKeys& keys);

// How long the outside programs may take (tests shorten them).
struct HostKeyLimits {
  std::chrono::milliseconds scan = std::chrono::seconds(20);
  std::chrono::milliseconds fingerprint = std::chrono::seconds(10);
};

// Scans the server's keys and compares them with the program's known_hosts. Fails with
// "err.remote.host", "err.remote.port" (port 0), "err.remote.keyscan",
// "err.remote.keyscanTimeout", "err.remote.noHostKey" or "err.remote.noAppDir". Fingerprints
// that cannot be made leave the list empty.
Result<RemoteHostKeys> remote_host_keys(const std::string& host, std::optional<std::uint16_t> port,
                                        const HostKeyLimits& limits = {});

// Scans again and, when the scanned keys have exactly the fingerprints the user was shown,
// replaces every line of the host's pattern in known_hosts with the scanned lines (other hosts'
// lines kept, comments and blank lines dropped), through a 0600 sibling renamed over the file.
// Fails with "err.remote.hostKeyChanged" (other keys now; the file untouched),
// "err.remote.keyscan" (no fingerprints given, or none can be made), the scan's errors, or
// "err.remote.noAppDir" (the file cannot be read as text or rewritten; the old file stays).
Status remote_trust_host(const std::string& host, std::optional<std::uint16_t> port,
                         const std::vector<std::string>& shown_fingerprints, const HostKeyLimits& limits = {});

}  // namespace tandemix::remote
