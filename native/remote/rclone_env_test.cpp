/*
 * Checks what an rclone child is given, in three steps: the settings built for each protocol, the
 * environment that a started child really sees, and the choice of the executable. The process
 * environment and the program table are shared state, changed here through scoped objects that
 * must outlive the calls that depend on them. A fake rclone records its environment, so the second
 * test looks at the child's side and not just at the request.
 */
#include "remote/rclone_env.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "../../tests/fakes/fake_program.h"
#include "../../tests/support/scoped_env.h"

namespace tandemix::remote {
namespace {

using fakes::FakeProgram;
using fakes::TempFolder;
using test_support::ScopedEnv;

// Without a port the expected values are the protocol's default: 22 for SFTP, 21 for explicit
// FTPS, 990 for implicit FTPS and 445 for SMB.
RemoteSpec spec(RemoteProtocol protocol, std::optional<std::uint16_t> port = std::nullopt) {
  RemoteSpec s;
  s.protocol = protocol;
  s.host = "files.example.com";
  s.username = " ann ";  // used exactly as stored
  s.port = port;
  return s;
}

// The tables build their names with the function under test, so they cannot show a wrong prefix;
// the literal name at the end of the first test does that.
std::string var(std::string_view key) { return rclone_config_env_name(key); }

// The lists are compared whole and in order, so a setting too many fails as well. That is how the
// plain FTP row proves that no TLS key is set.
TEST(RcloneEnv, SettingsOfEachProtocolInOrder) {
  TempFolder tmp;
  // Building the SFTP settings creates the known_hosts file, so the data folder is moved into the
  // temporary one to keep the user's own untouched.
  ScopedEnv data("XDG_DATA_HOME", tmp.path());
  const std::string known_hosts = tmp.path() + "/Tandemix/Remote/known_hosts";
  RemoteSpec smb = spec(RemoteProtocol::Smb);
  smb.domain = " WORKGROUP ";
  RemoteSpec smb_blank_domain = spec(RemoteProtocol::Smb);
  // Trims to nothing, and the setting is then left out altogether, not passed as an empty value.
  smb_blank_domain.domain = "   ";
  // rclone's SMB default without Dot and RightPeriod, which would make "." a folder "．".
  const std::string smb_encoding = "Slash,LtGt,DoubleQuote,Colon,Question,Asterisk,Pipe,BackSlash,Ctl,RightSpace,InvalidUtf8";
  RemoteSpec dav = spec(RemoteProtocol::Webdav);
  // Spaces go first and then the slash, leaving "dav.example.com"; the base path loses both outer
  // slashes and becomes "remote.php/dav". One slash is put back between them.
  dav.host = " dav.example.com/ ";
  dav.base_path = " /remote.php/dav/ ";
  dav.vendor = " nextcloud ";
  RemoteSpec dav_port = spec(RemoteProtocol::Webdav, 8443);
  // 443 is what https implies, so it must give the same URL as no port at all, while 8443 above is
  // appended to the host.
  RemoteSpec dav_443 = spec(RemoteProtocol::Webdav, 443);
  const struct {
    const char* fact;
    RemoteSpec spec;
    EnvPairs expected;
  } cases[] = {
      {"sftp", spec(RemoteProtocol::Sftp),
       {{var("type"), "sftp"}, {var("host"), "files.example.com"}, {var("user"), " ann "}, {var("pass"), "OBS"},
        {var("port"), "22"}, {var("set_modtime"), "false"}, {var("known_hosts_file"), known_hosts}}},
      {"ftp sets neither TLS key", spec(RemoteProtocol::Ftp, 2121),
       {{var("type"), "ftp"}, {var("host"), "files.example.com"}, {var("user"), " ann "}, {var("pass"), "OBS"},
        {var("port"), "2121"}}},
      {"ftps explicit", spec(RemoteProtocol::FtpsExplicit),
       {{var("type"), "ftp"}, {var("host"), "files.example.com"}, {var("user"), " ann "}, {var("pass"), "OBS"},
        {var("port"), "21"}, {var("explicit_tls"), "true"}, {var("disable_tls13"), "true"}}},
      {"ftps implicit", spec(RemoteProtocol::FtpsImplicit),
       {{var("type"), "ftp"}, {var("host"), "files.example.com"}, {var("user"), " ann "}, {var("pass"), "OBS"},
        {var("port"), "990"}, {var("tls"), "true"}, {var("disable_tls13"), "true"}}},
      {"smb with a domain", smb,
       {{var("type"), "smb"}, {var("host"), "files.example.com"}, {var("user"), " ann "}, {var("pass"), "OBS"},
        {var("port"), "445"}, {var("domain"), "WORKGROUP"}, {var("encoding"), smb_encoding}}},
      {"smb with a blank domain sets none", smb_blank_domain,
       {{var("type"), "smb"}, {var("host"), "files.example.com"}, {var("user"), " ann "}, {var("pass"), "OBS"},
        {var("port"), "445"}, {var("encoding"), smb_encoding}}},
      {"webdav: host without its slash, one slash, base path without its outer slashes", dav,
       {{var("type"), "webdav"}, {var("url"), "https://dav.example.com/remote.php/dav"}, {var("user"), " ann "},
        {var("pass"), "OBS"}, {var("vendor"), "nextcloud"}}},
      {"webdav: another port follows the host", dav_port,
       {{var("type"), "webdav"}, {var("url"), "https://files.example.com:8443"}, {var("user"), " ann "},
        {var("pass"), "OBS"}, {var("vendor"), "other"}}},
      {"webdav: port 443 is left out", dav_443,
       {{var("type"), "webdav"}, {var("url"), "https://files.example.com"}, {var("user"), " ann "},
        {var("pass"), "OBS"}, {var("vendor"), "other"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(build_remote_rclone_env(c.spec, "OBS"), c.expected) << c.fact;
  // Holds only after the loop, as the file is a side effect of the SFTP row.
  EXPECT_TRUE(std::filesystem::exists(known_hosts)) << "made for rclone to read";
  EXPECT_EQ(var("pass"), "RCLONE_CONFIG_TANDEMIX_PASS");
}

// The parent's environment is filled with variables that must be dropped, replaced or kept, and a
// child is then really run, because the dropping happens when it starts.
TEST(RcloneEnv, EveryChildGetsOnlyTheProgramsOwnConfiguration) {
  TempFolder tmp;
  FakeProgram rclone(tmp.path(), "rclone");
  const std::vector<std::string> names = {"RCLONE_CONFIG", "RCLONE_CONFIG_TANDEMIX_TYPE", "RCLONE_CONFIG_TANDEMIX_HOST",
                                          "RCLONE_CONFIG_OTHER_TYPE", "AWS_CA_BUNDLE", "RCLONE_CA_CERT", "SSL_CERT_FILE"};
  rclone.record_env(names);
  ScopedEnv a("RCLONE_CONFIG", "/home/u/.config/rclone/rclone.conf");
  // Names the program's own remote, and the request below sets no host. If inherited variables
  // were merged in, this one would quietly point the remote at another server.
  ScopedEnv b("RCLONE_CONFIG_TANDEMIX_HOST", "evil.example.com");
  ScopedEnv c("RCLONE_CONFIG_OTHER_TYPE", "local");
  ScopedEnv d("AWS_CA_BUNDLE", "/etc/ssl/certs/ca-certificates.crt");
  ScopedEnv e("RCLONE_CA_CERT", "/tmp/ca.pem");
  ScopedEnv f("SSL_CERT_FILE", "/tmp/certs.pem");
  ChildRequest request = rclone_request(rclone.path(), {"lsjson", "TANDEMIX:"}, {{var("type"), "webdav"}});
  ASSERT_TRUE(run_child(std::move(request)));
  const auto calls = rclone.calls();
  ASSERT_EQ(calls.size(), 1u);
  // Three of the seven names must be absent. RCLONE_CONFIG has to be present and empty, which is
  // different from unset: unset, rclone would look for the user's own file.
  EXPECT_EQ(calls[0].env, (std::map<std::string, std::string>{{"RCLONE_CONFIG", ""},
                                                              {"RCLONE_CONFIG_TANDEMIX_TYPE", "webdav"},
                                                              {"RCLONE_CA_CERT", "/tmp/ca.pem"},
                                                              {"SSL_CERT_FILE", "/tmp/certs.pem"}}));
}

TEST(RcloneEnv, TheBinaryIsTheTablesRegularFile) {
  TempFolder tmp;
  {
    ScopedProgramOverride entry(Program::Rclone, tmp.path() + "/missing");
    EXPECT_EQ(find_rclone_binary().error().text(), "err.remote.rcloneMissing");
  }
  {
    // The folder exists, so stat succeeds and only the test for a regular file turns it down.
    ScopedProgramOverride entry(Program::Rclone, tmp.path());
    EXPECT_EQ(find_rclone_binary().error().text(), "err.remote.rcloneMissing") << "a folder";
  }
  FakeProgram rclone(tmp.path(), "rclone");
  ScopedProgramOverride entry(Program::Rclone, rclone.path());
  // stat follows the link to judge the target, but the path handed back is the link's own.
  EXPECT_EQ(find_rclone_binary().value(), rclone.path()) << "a link to a regular file";
}

}  // namespace
}  // namespace tandemix::remote
