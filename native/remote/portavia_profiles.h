#pragma once
// Portavia's remote-desktop profiles, read from its profile file (never written here), and the
// URL that asks Portavia to open one.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io_error.h"

namespace tandemix::remote {

struct RdpProfile {
  std::string id;    // trimmed, never empty
  std::string name;  // trimmed, never empty
  std::string host;  // trimmed; empty when the profile has none
};

// $XDG_DATA_HOME/Portavia/profiles.json (else <home>/.local/share/...); none without a home.
std::optional<std::string> portavia_profiles_file(const std::optional<std::string>& home_dir);

// The remote-desktop profiles of the file's text, in file order: a JSON array (white space around
// it only) whose objects have a string id and name; object-storage entries ("s3", "swift") are left
// out. Anything else gives no profiles.
std::vector<RdpProfile> parse_rdp_profiles(std::string_view text);

// The profiles of the user's file; empty when it is missing, unreadable or malformed.
std::vector<RdpProfile> read_portavia_profiles();

// The page's list as JSON text: objects with id, name and host, in this order.
std::string rdp_profiles_json(const std::vector<RdpProfile>& profiles);

// "portavia://connect?id=" and the id with every byte but ASCII letters, digits and "-._~" as %XX.
std::string portavia_connect_url(std::string_view id);

// Opens the profile with exactly this id (the first of that id) through the desktop's URL handler
// and waits for the opener to end. Fails with "err.rdp.unknown", or "err.rdp.open" U+001F and
// the system's error text, "exit status: N" or "signal: N (NAME)".
Status rdp_connect(std::string_view id);

}  // namespace tandemix::remote
