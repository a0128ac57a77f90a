#pragma once
// How every rclone child of the program is started: the executable, and an environment that
// describes exactly one remote, "TANDEMIX", and nothing else. The user's own rclone.conf and any
// inherited "RCLONE_CONFIG_*" variable (which would add or override settings) never apply, nor
// AWS_CA_BUNDLE (set on some systems, it breaks every S3 call); RCLONE_CA_CERT and SSL_CERT_FILE
// are kept. No password ever goes on a command line.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/child_process.h"
#include "platform/io_error.h"
#include "remote/remote_spec.h"

namespace tandemix::remote {

// One variable for the child: (name, value).
using EnvPairs = std::vector<std::pair<std::string, std::string>>;

// The rclone executable (the program table's entry, when it is a regular file); fails with
// "err.remote.rcloneMissing".
Result<std::string> find_rclone_binary();

// "RCLONE_CONFIG_TANDEMIX_" and the key in upper case ("pass" gives RCLONE_CONFIG_TANDEMIX_PASS).
std::string rclone_config_env_name(std::string_view key);

// The settings of the server for rclone, by protocol, with the password in rclone's obscured
// form. SFTP also checks host keys against the program's own known_hosts.
EnvPairs build_remote_rclone_env(const RemoteSpec& spec, const std::string& obscured_password);

// A request to run rclone with these arguments and only these variables of its own (see above).
ChildRequest rclone_request(const std::string& rclone, std::vector<std::string> args, const EnvPairs& own);

}  // namespace tandemix::remote
