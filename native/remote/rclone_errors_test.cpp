/*
 * Runs sample error output through the classifier and the line cleaner and compares the results.
 * Several samples would match more than one rule, so the table also fixes the order in which the
 * rules are tried, and reordering them can break rows that look unrelated.
 */
#include "remote/rclone_errors.h"

#include <gtest/gtest.h>

namespace tandemix::remote {
namespace {

// Error output as the servers and tools print it.
TEST(RcloneErrors, ConnectionErrorsByKind) {
  // In the first row the only "auth" is that of "authority", which is skipped, so "Failed" does
  // not make it a login error. "Authorization Failed" does count, as its nine letters "authoriza"
  // differ. A host key that is merely unknown shares the key of a changed one, through
  // "knownhosts".
  const struct {
    const char* text;
    const char* key;
  } cases[] = {
      {"Failed to lsf: x509: certificate signed by unknown authority", "err.remote.certificate"},
      {"Failed to create file system: couldn't connect SSH: ssh: handshake failed: knownhosts: key is unknown",
       "err.remote.hostKeyChanged"},
      {"ssh: handshake failed: knownhosts: key mismatch", "err.remote.hostKeyChanged"},
      {"NTLM: STATUS_LOGON_FAILURE", "err.remote.auth"},
      {"Failed to lsf: couldn't connect: 530 Login incorrect.", "err.remote.auth"},
      {"ftp: Login failed: 530 Invalid username or password", "err.remote.auth"},
      {"ssh: handshake failed: ssh: unable to authenticate, attempted methods [none password]", "err.remote.auth"},
      {"Authentication failed", "err.remote.auth"},
      {"401 Unauthorized: auth rejected", "err.remote.auth"},
      {"SignatureDoesNotMatch: The request signature", "err.objectStorage.signature"},
      {"dial tcp 10.0.0.9:21: i/o timeout", "err.remote.unreachable"},
      {"dial tcp 127.0.0.1:1: connect: connection refused", "err.remote.unreachable"},
      {"lookup nowhere.invalid: no such host", "err.remote.unreachable"},
      // Swift sign-in addresses in the message of a server that is not there.
      {"Failed to create file system for \"TANDEMIX:alpha\": Get \"http://127.0.0.1:9/auth/v1.0\": dial tcp "
       "127.0.0.1:9: connect: connection refused",
       "err.remote.unreachable"},
      {"Failed to create file system for \"TANDEMIX:\": Post \"https://keystone.invalid/identity/v3/auth/tokens\": "
       "dial tcp: lookup keystone.invalid: no such host",
       "err.remote.unreachable"},
      {"Failed to create file system for \"TANDEMIX:\": Authorization Failed", "err.remote.auth"},
      {"Permission denied (publickey,password).", "err.remote.auth"},
      {"", "err.remote.mountFailed"},
      {"directory not found", "err.remote.mountFailed"},
  };
  for (const auto& c : cases) EXPECT_EQ(classify_connection_error(c.text), c.key) << c.text;
}

// Controls go before echoes are looked for: once the escape character is removed, "^D^D third^D"
// has two leading echoes to strip, and the one at the end stays. The bytes C2 85 are one control
// character, U+0085, and are dropped together.
TEST(RcloneErrors, CleanLinesDropControlsEchoesAndBlanks) {
  EXPECT_EQ(clean_output_lines("  first \r\n\n^D^D  second\x07 line\t\n\xc2\x85^D\x1b^D third^D\n   \n"),
            (std::vector<std::string>{"first", "second line", "third^D"}));
  EXPECT_EQ(clean_output_lines(""), std::vector<std::string>{});
  // A line made only of echoes is empty after stripping, so it is dropped like a blank one.
  EXPECT_EQ(clean_output_lines("^D^D"), std::vector<std::string>{});
}

}  // namespace
}  // namespace tandemix::remote
