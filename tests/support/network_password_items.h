#pragma once
// Stores a network password the way the desktop's file manager does, through the real
// secret-tool (the password on its standard input). Needs a keyring session
// (keyring_session.h). Include as "../../tests/support/network_password_items.h".

#include <string>
#include <utility>
#include <vector>

#include "platform/child_process.h"

namespace tandemix::test_support {

// Attribute pairs besides the schema ("server", "127.0.0.1", "port", "8080", ...); true when stored.
inline bool store_network_password(const std::vector<std::pair<std::string, std::string>>& attributes,
                                   const std::string& password) {
  ChildRequest request;
  request.program = "/usr/bin/secret-tool";
  request.args = {"store", "--label=dav", "xdg:schema", "org.gnome.keyring.NetworkPassword"};
  for (const auto& [name, value] : attributes) {
    request.args.push_back(name);
    request.args.push_back(value);
  }
  request.input = password;
  auto outcome = run_child(std::move(request));
  return outcome.ok() && outcome.value().succeeded();
}

}  // namespace tandemix::test_support
