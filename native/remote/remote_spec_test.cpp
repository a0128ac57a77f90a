/*
 * Pins down the reader, the descriptor and the checks of a server description, including the exact
 * problem texts and message keys. Most tests run a table of cases through one function, and the
 * failing row is printed with its input or its fact. The reader tests start from JSON text, while
 * the checks start from specs built by spec(), so the two stages are tested apart. Where several
 * faults are present at once, the expected key fixes the order of the checks.
 */
#include "remote/remote_spec.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/json_read.h"
#include "remote/remote_spec_checks.h"

namespace tandemix::remote {
namespace {

// Gives a spec whose host and user pass the checks, so that a case fails only for what it changes.
// Two protocols need more: SMB also wants a path that names a share, and plain FTP wants a
// confirmation and a private address. Without a port argument the protocol's default applies.
RemoteSpec spec(RemoteProtocol protocol, std::string host = "files.example.com",
                std::optional<std::uint16_t> port = std::nullopt) {
  RemoteSpec s;
  s.protocol = protocol;
  s.host = std::move(host);
  s.port = port;
  s.username = "ann";
  return s;
}

TEST(RemoteSpec, ReaderTakesTheSevenTextsAndAnOptionalPort) {
  // The keys stand in another order than in the struct, and "extra" is unknown; neither may
  // disturb the reader.
  auto read = deserialize_remote_spec(*read_json_text(
      R"({"vendor":"nextcloud","protocol":"webdav","host":"h","username":"u","port":8443,)"
      R"("path":"/p","label":"L","domain":"D","basePath":"/dav","extra":[1]})"));
  ASSERT_TRUE(read) << read.error().text();
  const RemoteSpec& s = read.value();
  EXPECT_EQ(s.protocol, RemoteProtocol::Webdav);
  EXPECT_EQ(s.port, 8443);
  EXPECT_EQ(s.base_path, "/dav");
  EXPECT_EQ(s.vendor, "nextcloud");
  // A round trip through remote_spec_json; operator== covers the texts that are not compared one
  // by one above.
  EXPECT_EQ(deserialize_remote_spec(remote_spec_json(s)).value(), s) << "written as it was read";

  // A null port must read like a missing one, and the path left out must come back as empty text.
  auto minimal = deserialize_remote_spec(*read_json_text(R"({"protocol":"smb","host":"h","username":"u","port":null})"));
  ASSERT_TRUE(minimal);
  EXPECT_EQ(minimal.value().port, std::nullopt);
  EXPECT_EQ(minimal.value().path, "");
}

TEST(RemoteSpec, ReaderRefusalsNameTheField) {
  // The expected texts are compared in full, so a change of wording in the reader breaks these
  // rows. 65536 is one above the largest 16-bit value, 22.5 is a number but no integer, and "22"
  // is a string, which is not converted. The last row is no object at all and is refused before
  // any key is looked up.
  const struct {
    const char* json;
    const char* problem;
  } cases[] = {
      {R"({"protocol":"sftp","username":"u"})", "missing field `host`"},
      {R"({"host":"h","username":"u"})", "missing field `protocol`"},
      {R"({"protocol":"sftp","host":"h","host":"i","username":"u"})", "duplicate field `host`"},
      {R"({"protocol":"sftp","host":"h","username":"u","port":65536})",
       "`port`: expected an unsigned 16-bit integer or null, found number 65536"},
      {R"({"protocol":"sftp","host":"h","username":"u","port":22.5})",
       "`port`: expected an unsigned 16-bit integer or null, found number 22.5"},
      {R"({"protocol":"sftp","host":"h","username":"u","port":"22"})",
       "`port`: expected an unsigned 16-bit integer or null, found string \"22\""},
      {R"({"protocol":"scp","host":"h","username":"u"})",
       "`protocol`: expected one of \"sftp\", \"ftp\", \"ftpsExplicit\", \"ftpsImplicit\", \"smb\", "
       "\"webdav\", found string \"scp\""},
      {R"({"protocol":"sftp","host":"h","username":"u","label":null})",
       "`label`: expected a string, found null"},
      {R"("sftp://h")", "expected a RemoteSpec object, found string \"sftp://h\""},
  };
  for (const auto& c : cases) {
    auto read = deserialize_remote_spec(*read_json_text(c.json));
    ASSERT_FALSE(read) << c.json;
    EXPECT_EQ(read.error().text(), c.problem);
    // The command table's reader must report the very same text as the full reader.
    EXPECT_EQ(read_remote_spec(*read_json_text(c.json)), c.problem);
  }
}

TEST(RemoteSpec, DescriptorUsesTheSchemeAndTheEffectivePort) {
  EXPECT_EQ(remote_descriptor(spec(RemoteProtocol::Sftp)), "sftp://ann@files.example.com:22");
  // Leaving the port out and giving the default 22 must name the same server.
  EXPECT_EQ(remote_descriptor(spec(RemoteProtocol::Sftp)), remote_descriptor(spec(RemoteProtocol::Sftp, "files.example.com", 22)));
  EXPECT_EQ(remote_descriptor(spec(RemoteProtocol::FtpsImplicit)), "ftps://ann@files.example.com:990");
  // Both modes use the scheme ftps, and 990 given by hand equals the implicit mode's default, so
  // the descriptors are equal although the protocols differ.
  EXPECT_EQ(remote_descriptor(spec(RemoteProtocol::FtpsExplicit, "h", 990)),
            remote_descriptor(spec(RemoteProtocol::FtpsImplicit, "h")));
  // The brackets come from the stored host; remote_descriptor adds none of its own.
  EXPECT_EQ(remote_descriptor(spec(RemoteProtocol::Webdav, "[::1]")), "webdav://ann@[::1]:443");
  EXPECT_EQ(default_remote_port(RemoteProtocol::Smb), 445);
  EXPECT_EQ(default_remote_port(RemoteProtocol::Ftp), 21);
}

TEST(RemoteSpecChecks, HostAndUserNames) {
  // Brackets are accepted around an IPv6 address but not around a name. The last two rows probe
  // the total length: 63 + 63 + 63 + 61 letters and 3 dots make 253 bytes, which passes, and one
  // letter more makes 254. The rows before them do the same for one label, with 63 letters against
  // 64.
  const struct {
    std::string host;
    bool valid;
  } hosts[] = {
      {"files.example.com", true}, {"192.168.1.10", true}, {"::1", true}, {"[::1]", true},
      {"[fe80::1]", true},         {"[files.example.com]", false}, {".example.com", false},
      {"example.com.", false},     {"a..b", false},  {"-a.b", false},  {"a-.b", false},
      {"a_b", false},              {"h:22", false},  {"", false},
      {std::string(63, 'a') + ".b", true},           {std::string(64, 'a') + ".b", false},
      {std::string(63, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') + "." +
           std::string(61, 'd'), true},
      {std::string(63, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') + "." +
           std::string(62, 'd'), false},
  };
  for (const auto& c : hosts) EXPECT_EQ(validate_host_name(c.host), c.valid) << c.host;
  // The space, the backslash and the two bytes of a non-ASCII letter are outside the permitted
  // set. The limit is 128 bytes, so 129 fails.
  const struct {
    std::string user;
    bool valid;
  } users[] = {
      {"ann@corp", true}, {"$svc", true}, {"a+b", true}, {"first.last_x-1", true},
      {"ann smith", false}, {"dom\\ann", false}, {"j\xc3\xbcrgen", false}, {"", false},
      {std::string(128, 'u'), true}, {std::string(129, 'u'), false},
  };
  for (const auto& c : users) EXPECT_EQ(validate_user_name(c.user), c.valid) << c.user;
}

TEST(RemoteSpecChecks, FirstFailingCheckDecides) {
  struct Case {
    const char* fact;
    RemoteSpec spec;
    bool allow_insecure;
    const char* error;  // "" passes
  };
  // Takes the spec by value and returns it, so each row alters a copy of its own.
  auto with = [](RemoteSpec s, auto change) {
    change(s);
    return s;
  };
  // Rows with two faults show which check comes first. "a..b" with an empty user reports the host;
  // SMB with an empty path and port 0 reports the share; plain FTP on port 0 to a name without
  // confirmation reports the port. A private address does not replace the confirmation, and the
  // confirmation does not open plain FTP to names or public addresses. The base path of three
  // spaces passes because it is trimmed to nothing before the test.
  const Case cases[] = {
      {"bad host before bad user", with(spec(RemoteProtocol::Sftp, "a..b"), [](auto& s) { s.username = ""; }),
       false, "err.remote.host"},
      {"bad user", with(spec(RemoteProtocol::Sftp), [](auto& s) { s.username = "a b"; }), false,
       "err.remote.username"},
      {"path with ..", with(spec(RemoteProtocol::Sftp), [](auto& s) { s.path = "/a/../b"; }), false,
       "err.remote.path"},
      {"base path of spaces passes", with(spec(RemoteProtocol::Webdav), [](auto& s) { s.base_path = "   "; }),
       false, ""},
      {"base path with ?", with(spec(RemoteProtocol::Webdav), [](auto& s) { s.base_path = "/dav?x"; }),
       false, "err.remote.basePath"},
      {"base path with #", with(spec(RemoteProtocol::Webdav), [](auto& s) { s.base_path = "/a#b"; }), false,
       "err.remote.basePath"},
      {"base path with a backslash", with(spec(RemoteProtocol::Webdav), [](auto& s) { s.base_path = "/a\\b"; }),
       false, "err.remote.basePath"},
      {"base path with //", with(spec(RemoteProtocol::Webdav), [](auto& s) { s.base_path = "/a//b"; }), false,
       "err.remote.basePath"},
      {"smb of slashes only", with(spec(RemoteProtocol::Smb), [](auto& s) { s.path = " // "; }), false,
       "err.remote.shareMissing"},
      {"smb share before port", with(spec(RemoteProtocol::Smb, "h", 0), [](auto& s) { s.path = ""; }), false,
       "err.remote.shareMissing"},
      {"smb port 0", with(spec(RemoteProtocol::Smb, "h", 0), [](auto& s) { s.path = "Data"; }), false,
       "err.remote.port"},
      {"smb share and folder", with(spec(RemoteProtocol::Smb), [](auto& s) { s.path = "/Data/sub/"; }), false, ""},
      {"port 0", spec(RemoteProtocol::Sftp, "h", 0), false, "err.remote.port"},
      {"port 0 before the ftp rules", spec(RemoteProtocol::Ftp, "h", 0), false, "err.remote.port"},
      {"absent port", spec(RemoteProtocol::Webdav), false, ""},
      {"ftp without confirmation", spec(RemoteProtocol::Ftp, "192.168.1.5"), false, "err.network.insecureConfirm"},
      {"ftp confirmed on a private address", spec(RemoteProtocol::Ftp, "192.168.1.5"), true, ""},
      {"ftp confirmed on loopback v6 in brackets", spec(RemoteProtocol::Ftp, "[::1]"), true, ""},
      {"ftp to a name", spec(RemoteProtocol::Ftp, "files.example.com"), true, "err.network.localIpOnly"},
      {"ftp to a public address", spec(RemoteProtocol::Ftp, "8.8.8.8"), true, "err.network.localIpOnly"},
      {"ftps needs neither", spec(RemoteProtocol::FtpsExplicit, "files.example.com"), false, ""},
  };
  for (const auto& c : cases) {
    Status checked = validate_remote_spec(c.spec, c.allow_insecure);
    // error() is asked for only after a failure; a passing check counts as the empty text, which
    // matches "" in the table.
    EXPECT_EQ(checked ? std::string() : checked.error().text(), c.error) << c.fact;
  }
}

TEST(RemoteSpecChecks, MountFailedHelpersHideTheCause) {
  EXPECT_EQ(empty_password_error(std::nullopt).error().text(), "err.remote.emptyPassword");
  // An empty password is still a password; only the absent one above is an error.
  EXPECT_EQ(empty_password_error(std::string("")).value(), "");
  EXPECT_EQ(os_error_to_mount_failed(-1).error().text(), "err.remote.mountFailed");
  // Only -1 stands for failure, so any other result, such as the descriptor number 3, must come
  // through unchanged.
  EXPECT_EQ(os_error_to_mount_failed(3).value(), 3);
  // Carries an errno and a path, and neither may show in the text that the helper returns.
  Result<int> failed = IoError::from_errno(2, "/x");
  EXPECT_EQ(spawn_error_to_mount_failed(failed).error().text(), "err.remote.mountFailed");
  EXPECT_EQ(file_error_to_mount_failed(Result<int>(7)).value(), 7);
}

}  // namespace
}  // namespace tandemix::remote
