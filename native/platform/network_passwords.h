#pragma once
// Passwords that the desktop remembers for network servers (the Secret Service's
// "org.gnome.keyring.NetworkPassword" items, the counterpart of the keychain's internet
// passwords), chosen by host and port.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tandemix {

struct NetworkLogin {
  std::string user;
  std::string password;
};

// One stored item as its attributes and secret read.
struct NetworkPasswordItem {
  std::string server;
  std::optional<long> port;               // absent when the item has no port attribute
  std::optional<std::string> protocol;    // absent when the item has no protocol attribute
  std::string user;
  std::string password;
};

// The item for `host` at `port`: server equal to the host; a port above 0 equal to `port`; a
// protocol, when given, one of http, https, dav, davs. An item with the equal port wins over one
// without; otherwise the first in order. Items with an empty user or password never match.
std::optional<NetworkLogin> choose_network_password(const std::vector<NetworkPasswordItem>& items,
                                                    std::string_view host, long port);

// The login stored for `host` at `port` in the Secret Service; none when there is none or the
// service cannot answer (no bus, locked, refused). Never reports an error.
std::optional<NetworkLogin> read_internet_password(std::string_view host, long port);

}  // namespace tandemix
