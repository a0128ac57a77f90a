#pragma once
// The program's own known_hosts: where it lives, how a server is named in it, and whether a
// server has an entry. SSH clients the program starts use this file only.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/io_error.h"

namespace tandemix::remote {

// <remote-support folder>/known_hosts, created empty with mode 0600 when missing (the mode of
// an existing file is left alone). Fails with "err.remote.noAppDir".
Result<std::string> known_hosts_file();

// The name of a server in known_hosts: the host for port 22, else "[host]:port". Brackets of an
// IPv6 address are dropped first ("::1", "[::1]:2222"), as ssh names such hosts.
std::string known_hosts_host_pattern(std::string_view host, std::uint16_t port);

// Whether the file holds an entry for the host's pattern (ssh-keygen -F); whether the stored key
// still matches is left to the SSH client. Fails with the file's error, or "err.remote.keyscan"
// when the lookup cannot run.
Result<bool> is_host_key_known(std::string_view host, std::uint16_t port);

}  // namespace tandemix::remote
