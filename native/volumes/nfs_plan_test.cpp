/*
 * Checks the planning functions with plain values: no process, mount or server is involved. Most
 * tests walk a table of cases, each with an input and the exact key or text expected, so a changed
 * wording or a changed order of checks shows up here. The spec helper builds the usual request and
 * small lambdas change single fields. Together the tables also record which rule wins when a
 * request breaks several.
 */
#include "volumes/nfs_plan.h"

#include <errno.h>

#include <gtest/gtest.h>

#include "core/error_text.h"

namespace tandemix::volumes {
namespace {

using V = NfsVersion;
using S = NfsSecurity;
using T = NfsTransport;

// The defaults, sys security with consent, leave the address as the only thing that can still fail
// the security rules; cases about consent pass false themselves.
NfsSpec spec(std::string host, std::string path, S security = S::Sys, bool consent = true) {
  NfsSpec s;
  s.host = std::move(host);
  s.path = std::move(path);
  s.security = security;
  s.allow_insecure = consent;
  return s;
}

// Besides each rule alone, the last rows break two or more rules at once and so pin the order:
// host, path, realm, version with transport, and then security.
TEST(NfsChecks, FirstFailingCheckGivesItsKey) {
  struct Case {
    const char* what;
    NfsSpec spec;
    const char* key;  // nullptr: passes
  };
  // Takes the spec by value and returns the changed copy, so a case can be written as one
  // expression inside the table.
  auto with = [](NfsSpec s, auto change) {
    change(s);
    return s;
  };
  // 250 letters and the five characters ".-_@9" make 255, the longest realm allowed, and also
  // cover the punctuation and a digit. The case with 256 letters is the first length refused.
  const std::string allowed_255 = std::string(250, 'A') + ".-_@9";
  const Case cases[] = {
      {"host name without Kerberos", spec("nas.local", "/export"), "err.nfs.hostnameNeedsKerberos"},
      {"private IPv4", spec("192.168.1.10", "/export"), nullptr},
      {"public IPv4", spec("203.0.113.5", "/export"), "err.nfs.remoteNeedsKerberos"},
      {"bracketed link-local", spec("[fe80::1]", "/export"), nullptr},
      {"bare link-local", spec("fe80::1", "/export"), nullptr},
      {"auto security is treated as sys", spec("10.0.0.1", "/export", S::Auto), nullptr},
      {"krb5p without consent", spec("nas.local", "/export", S::Krb5p, false), nullptr},
      {"krb5 without consent", spec("nas.local", "/export", S::Krb5, false), "err.nfs.insecureNotConfirmed"},
      {"krb5i with consent reaches any server", spec("203.0.113.5", "/export", S::Krb5i, true), nullptr},
      {"sys without consent", spec("192.168.1.10", "/export", S::Sys, false), "err.nfs.insecureNotConfirmed"},
      {"realm with auto", with(spec("10.0.0.1", "/e", S::Auto), [](NfsSpec& s) { s.realm = "EXAMPLE.LOCAL"; }),
       "err.nfs.realmWithoutKerberos"},
      {"realm with sys, any length", with(spec("10.0.0.1", "/e"), [](NfsSpec& s) { s.realm = std::string(300, ' '); }),
       "err.nfs.realmWithoutKerberos"},
      {"255 allowed characters", with(spec("nas", "/e", S::Krb5p), [&](NfsSpec& s) { s.realm = allowed_255; }),
       nullptr},
      {"256 bytes", with(spec("nas", "/e", S::Krb5p), [](NfsSpec& s) { s.realm = std::string(256, 'A'); }),
       "err.nfs.realm"},
      {"a space in the realm", with(spec("nas", "/e", S::Krb5), [](NfsSpec& s) { s.realm = "EXAMPLE LOCAL"; }),
       "err.nfs.realm"},
      {"v2 with auto", with(spec("10.0.0.1", "/e"), [](NfsSpec& s) { s.version = V::V2; }), nullptr},
      {"v2 over tcp", with(spec("10.0.0.1", "/e"), [](NfsSpec& s) { s.version = V::V2, s.transport = T::Tcp; }),
       "err.nfs.v2NeedsUdp"},
      {"v41 over udp", with(spec("10.0.0.1", "/e"), [](NfsSpec& s) { s.version = V::V41, s.transport = T::Udp; }),
       "err.nfs.v4NeedsTcp"},
      {"v4 over udp", with(spec("10.0.0.1", "/e"), [](NfsSpec& s) { s.version = V::V4, s.transport = T::Udp; }),
       "err.nfs.v4NeedsTcp"},
      {"v3 over udp", with(spec("10.0.0.1", "/e"), [](NfsSpec& s) { s.version = V::V3, s.transport = T::Udp; }),
       nullptr},
      {"path climbing out", spec("10.0.0.1", "/export/../etc"), "err.nfs.path"},
      {"empty path", spec("10.0.0.1", ""), "err.nfs.path"},
      {"relative path", spec("10.0.0.1", "export"), "err.nfs.path"},
      {"bad host before bad path", spec("bad host", "export"), "err.nfs.host"},
      {"path before realm", with(spec("10.0.0.1", "x"), [](NfsSpec& s) { s.realm = "R"; }), "err.nfs.path"},
      {"realm before version", with(spec("10.0.0.1", "/e"), [](NfsSpec& s) { s.realm = "R", s.version = V::V2, s.transport = T::Tcp; }),
       "err.nfs.realmWithoutKerberos"},
      {"version before security", with(spec("nas.local", "/e", S::Sys, false), [](NfsSpec& s) { s.version = V::V41, s.transport = T::Udp; }),
       "err.nfs.v4NeedsTcp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<std::string> failed = nfs_check_error(c.spec);
    // The two outcomes are compared apart because a std::string must not be built from the null
    // pointer that stands for "passes".
    if (c.key) {
      EXPECT_EQ(failed, std::optional<std::string>(c.key));
    } else {
      EXPECT_EQ(failed, std::nullopt);
    }
  }
}

// Covers all four combinations: only uid 0 together with a kernel client gives Kernel, and lacking
// either one leads to GVfs.
TEST(NfsClients, RootWithAKernelClientMountsThroughTheKernelEveryoneElseThroughGvfs) {
  EXPECT_EQ(nfs_client_for(0, true), NfsClient::Kernel);
  EXPECT_EQ(nfs_client_for(0, false), NfsClient::Gvfs);
  EXPECT_EQ(nfs_client_for(1000, true), NfsClient::Gvfs);
  EXPECT_EQ(nfs_client_for(1000, false), NfsClient::Gvfs);
}

// Each request is put to both clients, since what one refuses the other may accept. The kernel
// client objects to a realm alone; for GVfs the flavour, version and transport count, and a realm
// shows up only through its Kerberos flavour.
TEST(NfsClients, EachClientRefusesWhatItCannotDo) {
  const std::string gvfs = "Ohne Administratorrechte oder NFS-Client im Kernel bindet Tandemix NFS-Freigaben über GVfs ein "
                           "(NFS 3 über TCP, ohne Kerberos); nicht möglich ist dabei: ";
  const std::string realm = "Die Wahl eines Kerberos-Realms ist auf diesem System nicht verfügbar; lassen Sie das Feld leer";
  auto with = [](NfsSpec s, auto change) {
    change(s);
    return s;
  };
  const NfsSpec plain = spec("10.0.0.1", "/e");
  struct Case {
    const char* what;
    NfsSpec spec;
    std::string kernel;  // the refusal's text; "" passes
    std::string gvfs;
  };
  const Case cases[] = {
      {"everything automatic", spec("10.0.0.1", "/e", S::Auto), "", ""},
      {"sys, NFS 3 over TCP, no locks", with(plain, [](NfsSpec& s) {
         // Version 3, TCP and the lock switch are all set explicitly to show that a choice GVfs
         // can meet is not refused merely for not being automatic.
         s.version = V::V3;
         s.transport = T::Tcp;
         s.no_locks = true;
       }),
       "", ""},
      {"Kerberos", spec("nas", "/e", S::Krb5i), "", gvfs + "Kerberos (krb5i)"},
      {"a realm", with(spec("nas", "/e", S::Krb5p), [](NfsSpec& s) { s.realm = "EXAMPLE.LOCAL"; }), realm,
       gvfs + "Kerberos (krb5p)"},
      {"NFS 2", with(plain, [](NfsSpec& s) { s.version = V::V2; }), "", gvfs + "NFS 2"},
      {"NFS 4.1", with(plain, [](NfsSpec& s) { s.version = V::V41; }), "", gvfs + "NFS 4.1"},
      {"UDP", with(plain, [](NfsSpec& s) { s.transport = T::Udp; }), "", gvfs + "Transport UDP"},
      {"all of them at once, named together", with(spec("nas", "/e", S::Krb5), [](NfsSpec& s) {
         // TCP is set here but must not appear in the sentence, because only UDP is refused; the
         // list therefore ends after "Kerberos (krb5), NFS 4".
         s.version = V::V4;
         s.transport = T::Tcp;
       }),
       "", gvfs + "Kerberos (krb5), NFS 4"},
  };
  for (const Case& c : cases) {
    // Turns the table's short form into the function's answer: an empty text means no refusal, any
    // other becomes the detail of the generic key.
    const auto expect = [](const std::string& text) {
      return text.empty() ? std::nullopt : std::optional<std::string>(key_text("err.nfs.generic", {text}));
    };
    EXPECT_EQ(nfs_system_refusal(c.spec, NfsClient::Kernel), expect(c.kernel)) << c.what;
    EXPECT_EQ(nfs_system_refusal(c.spec, NfsClient::Gvfs), expect(c.gvfs)) << c.what;
  }
}

// The second text has no newline at its end and must still be read. The third holds only names
// that contain "nfs" without being the client, "nfsd" and "fuse.nfs", so a search for a substring
// would fail here.
TEST(NfsClients, TheKernelClientIsSeenInTheFileSystemList) {
  EXPECT_TRUE(filesystems_list_nfs("nodev\tsysfs\n\text4\nnodev\tnfs\n"));
  EXPECT_TRUE(filesystems_list_nfs("nodev\tnfs4"));
  EXPECT_FALSE(filesystems_list_nfs("nodev\tsysfs\n\text4\nnodev\tnfsd\nnodev\tfuse.nfs\n"));
  EXPECT_FALSE(filesystems_list_nfs(""));
}

// The bare and the bracketed form of an IPv6 host must give the same address, so brackets are
// added once and never doubled.
TEST(NfsClients, GvfsMountsTheExportByItsAddress) {
  EXPECT_EQ(nfs_gvfs_uri(spec("192.168.1.10", "/export/daten")), "nfs://192.168.1.10/export/daten");
  EXPECT_EQ(nfs_gvfs_uri(spec("fe80::1", "/export")), "nfs://[fe80::1]/export");
  EXPECT_EQ(nfs_gvfs_uri(spec("[fe80::1]", "/export")), "nfs://[fe80::1]/export");
}

// Pins the order of the options and the difference between the neutral list and the arguments of
// mount(8), then the forms in which host and path are joined.
TEST(NfsPlan, OptionsSourceDescriptorAndArguments) {
  // Everything automatic adds nothing to the fixed first option. The missing consent has no effect
  // either, because these builders do not repeat the checks.
  NfsSpec automatic = spec("nas", "/export", S::Auto, false);
  EXPECT_EQ(nfs_options_text(automatic), "noresvport");

  NfsSpec v3 = spec("nas", "/export", S::Sys);
  v3.version = V::V3;
  v3.transport = T::Tcp;
  v3.no_locks = true;
  EXPECT_EQ(nfs_options_text(v3), "noresvport,vers=3,sec=sys,tcp,nolocks");
  // The option text above ends in "nolocks" while the argument has "nolock"; this is the case
  // where the token stands at the end of the list.
  EXPECT_EQ(nfs_mount_args(v3, "/m/export"),
            (std::vector<std::string>{"-t", "nfs", "-o", "noresvport,vers=3,sec=sys,tcp,nolock", "nas:/export",
                                      "/m/export"}));

  NfsSpec v41 = spec("nas", "/export", S::Krb5p);
  v41.version = V::V41;
  v41.transport = T::Tcp;
  v41.no_locks = true;
  v41.realm = "EXAMPLE.LOCAL";
  // The realm comes last, after "nolocks", so here the lock switch is followed by a comma and not
  // by the end of the text.
  EXPECT_EQ(nfs_options_text(v41), "noresvport,vers=4.1,sec=krb5p,tcp,nolocks,realm=EXAMPLE.LOCAL");

  EXPECT_EQ(nfs_source(spec("fe80::1", "/export")), "[fe80::1]:/export");
  EXPECT_EQ(nfs_source(spec("[fe80::1]", "/export")), "[fe80::1]:/export");
  EXPECT_EQ(nfs_source(spec("nas.local", "/export/daten")), "nas.local:/export/daten");
  // The descriptor keeps the host as typed, so the bare and the bracketed address give different
  // descriptors although nfs_source treats them alike.
  EXPECT_EQ(nfs_descriptor(spec("fe80::1", "/export")), "nfs://fe80::1/export");
  EXPECT_EQ(nfs_descriptor(spec("[fe80::1]", "/export")), "nfs://[fe80::1]/export");
  EXPECT_EQ(nfs_descriptor(spec("192.168.1.10", "/export/daten")), "nfs://192.168.1.10/export/daten");
}

// The candidates are tried in the order label, last path segment, host, and a candidate that gives
// no usable folder name is passed over. In the second row the slash at the end is dropped first,
// and in the third the path "/" has no segment, so the host is used.
TEST(NfsPlan, VolumeNameTakesTheFirstUsableCandidate) {
  struct Case {
    const char* label;
    const char* host;
    const char* path;
    const char* name;
  };
  const Case cases[] = {
      {"Archiv", "nas", "/export/daten", "Archiv"},
      {"", "nas", "/export/daten/", "daten"},
      {"", "nas", "/", "nas"},
      {"...", "nas", "/volume1/daten", "daten"},  // a label of dots falls through to the path
      {"", "...", "/..", "NFS"},                  // nothing usable (only the last segment counts)
  };
  for (const Case& c : cases) {
    NfsSpec s = spec(c.host, c.path);
    s.label = c.label;
    EXPECT_EQ(nfs_volume_name(s), c.name) << c.label << " " << c.path;
  }
}

// The inputs mix upper and lower case, as the search must ignore it. Some rows depend on the order
// of the phrase table: "RPC timed out" contains "timed out" as well, yet has to give transport and
// not unreachable.
TEST(NfsPlan, MountErrorsMapToTheirKeys) {
  struct Case {
    const char* output;
    std::string key;
  };
  const Case cases[] = {
      {"mount.nfs: Operation not permitted", "err.nfs.privilegedPort"},
      {"mount_nfs: RPC prog. not avail", "err.nfs.versionUnavailable"},
      {"RPC PROG NOT AVAIL", "err.nfs.versionUnavailable"},
      {"mount.nfs: access denied by server while mounting 127.0.0.1:/export", "err.nfs.notExported"},
      {"Permission denied", "err.nfs.notExported"},
      {"RPC: Authentication error", "err.nfs.authentication"},
      {"Connection reset by peer", "err.nfs.transport"},
      {"mount_nfs: RPC timed out", "err.nfs.transport"},
      {"mount.nfs: mounting h:/x failed, reason given by server: No such file or directory", "err.nfs.noSuchExport"},
      {"can't resolve nas", "err.nfs.unknownHost"},
      {"Unknown host", "err.nfs.unknownHost"},
      {"mount_nfs: Operation timed out", "err.nfs.unreachable"},
      {"mount.nfs: Connection timed out", "err.nfs.unreachable"},
      {"mount.nfs: Connection refused", "err.nfs.unreachable"},
      {"mount.nfs: Failed to resolve server nas: Name or service not known", "err.nfs.unknownHost"},
      {"mount.nfs: requested NFS version or transport protocol is not supported", "err.nfs.versionUnavailable"},
      {"mount.nfs: Protocol not supported", "err.nfs.versionUnavailable"},
      {"Mount point does not exist", "err.nfs.noSuchExport"},
      {"  mount.nfs: No such device\n", key_text("err.nfs.generic", {"mount.nfs: No such device"})},
      {"", "err.nfs.generic\x1f"},
  };
  // The output is added to the message because the table has no name for its cases.
  for (const Case& c : cases) EXPECT_EQ(nfs_failure_key(c.output), c.key) << c.output;
}

// Shows which errors bring the folder's attributes into the message and which leave them out.
TEST(NfsPlan, AccessErrorsNameOwnerModeAndOwnUser) {
  // The mode is given with its directory bit, 040700, and must come out as "700". The four details
  // are owner, group, mode and the user's own id, in this order.
  EXPECT_EQ(nfs_access_error(EACCES, FolderOwner{1000, 1000, 040700}, 501),
            "err.nfs.noAccessDetails\x1f" "1000\x1f" "1000\x1f" "700\x1f" "501");
  // EPERM is handled like EACCES, and unequal owner and group make a swap of the two visible.
  EXPECT_EQ(nfs_access_error(EPERM, FolderOwner{0, 50, 0750}, 0),
            "err.nfs.noAccessDetails\x1f" "0\x1f" "50\x1f" "750\x1f" "0");
  EXPECT_EQ(nfs_access_error(EACCES, std::nullopt, 0), "err.nfs.noAccess");
  // EIO is no question of permission, so the attributes are ignored although they are given, and
  // the system's own text becomes the detail.
  EXPECT_EQ(nfs_access_error(EIO, FolderOwner{}, 0), key_text("err.nfs.unreadable", {os_error_text(EIO)}));
}

}  // namespace
}  // namespace tandemix::volumes
