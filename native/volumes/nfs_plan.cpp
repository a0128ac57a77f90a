/*
 * Turns an NfsSpec into decisions and text without touching the system, so all of it can be tested
 * without a server. A request meets nfs_check_error first and nfs_system_refusal second; the
 * builders for options, source and addresses rely on those checks and test nothing again. After a
 * mount attempt, nfs_failure_key and nfs_access_error translate error text or an errno into the
 * key shown to the user. Keys with details are built by key_text.
 */
#include "volumes/nfs_plan.h"

#include <errno.h>

#include <algorithm>
#include <cstdio>

#include "core/error_text.h"
#include "platform/text.h"
#include "remote/drive_names.h"
#include "remote/remote_spec_checks.h"
#include "volumes/address_checks.h"

namespace tandemix::volumes {
namespace {

// Auto counts as not Kerberos, so a request that leaves the flavour open is held to the stricter
// rules for sys.
bool is_kerberos(NfsSecurity security) { return security != NfsSecurity::Auto && security != NfsSecurity::Sys; }

// Neither comma nor space is allowed: the realm is appended to a comma-joined option list, where a
// comma would start another option.
bool is_realm_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
         c == '_' || c == '@';
}

// Changes only A to Z and so does not depend on the locale; bytes of UTF-8 sequences pass
// unchanged.
std::string lower_ascii(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return out;
}

// The last non-empty segment between "/"; empty when there is none.
std::string_view last_segment(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  // Without a slash the whole text is the segment: "/export/daten/" gives "daten", and "/" has
  // already shrunk to nothing.
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// A bare IPv6 address in brackets, as addresses and mount sources write it.
std::string bracketed_host(const std::string& host) {
  // front() is reached only after a colon was found, so an empty host is no problem here.
  const bool bare_v6 = host.find(':') != std::string::npos && host.front() != '[';
  return bare_v6 ? "[" + host + "]" : host;
}

struct FailureRow {
  std::vector<std::string_view> phrases;
  std::string_view key;
};

// Tested top to bottom; the later rows give Linux's own wording of the same causes.
const std::vector<FailureRow>& failure_rows() {
  // The first match wins, so a special phrase must stand above a general one: "rpc timed out" is a
  // transport error and has to be tested before the plain "timed out", which means unreachable.
  // Phrases must be in lower case, because the text is lowered before the search.
  static const std::vector<FailureRow> rows = {
      {{"operation not permitted"}, "err.nfs.privilegedPort"},
      {{"rpc prog. not avail", "rpc prog not avail"}, "err.nfs.versionUnavailable"},
      {{"permission denied", "access denied"}, "err.nfs.notExported"},
      {{"authentication error"}, "err.nfs.authentication"},
      {{"connection reset", "rpc timed out"}, "err.nfs.transport"},
      {{"no such file or directory"}, "err.nfs.noSuchExport"},
      {{"can't resolve", "unknown host"}, "err.nfs.unknownHost"},
      {{"timed out", "connection refused"}, "err.nfs.unreachable"},
      {{"failed to resolve server"}, "err.nfs.unknownHost"},
      {{"requested nfs version or transport protocol is not supported", "protocol not supported"},
       "err.nfs.versionUnavailable"},
      // GVfs's client for an export the server does not have.
      {{"mount point does not exist"}, "err.nfs.noSuchExport"},
  };
  return rows;
}

}  // namespace

std::optional<std::string> nfs_check_error(const NfsSpec& spec) {
  if (!remote::validate_host_name(spec.host)) return "err.nfs.host";
  if (spec.path.empty() || spec.path.front() != '/' || !is_safe_remote_path(spec.path)) return "err.nfs.path";
  if (!spec.realm.empty()) {
    // Asked before the realm's length and characters, so a realm without Kerberos gets this key
    // however malformed it is.
    if (!is_kerberos(spec.security)) return "err.nfs.realmWithoutKerberos";
    if (spec.realm.size() > 255 || !std::all_of(spec.realm.begin(), spec.realm.end(), is_realm_char)) {
      return "err.nfs.realm";
    }
  }
  if (spec.version == NfsVersion::V2 && spec.transport == NfsTransport::Tcp) return "err.nfs.v2NeedsUdp";
  if ((spec.version == NfsVersion::V4 || spec.version == NfsVersion::V41) && spec.transport == NfsTransport::Udp) {
    return "err.nfs.v4NeedsTcp";
  }
  // Only krb5p passes without the user's consent. From here on the order matters: consent is
  // required of all other flavours, and the address rules below then apply to auto and sys alone.
  if (spec.security == NfsSecurity::Krb5p) return std::nullopt;
  if (!spec.allow_insecure) return "err.nfs.insecureNotConfirmed";
  if (is_kerberos(spec.security)) return std::nullopt;
  // A name is refused even if it would resolve to a private address, since only a literal address
  // can be judged without a lookup.
  const std::optional<IpAddress> address = host_ip_literal(spec.host);
  if (!address) return "err.nfs.hostnameNeedsKerberos";
  if (!is_private_ip(*address)) return "err.nfs.remoteNeedsKerberos";
  return std::nullopt;
}

NfsClient nfs_client_for(uid_t real_uid, bool kernel_has_nfs) {
  return real_uid == 0 && kernel_has_nfs ? NfsClient::Kernel : NfsClient::Gvfs;
}

std::optional<std::string> nfs_system_refusal(const NfsSpec& spec, NfsClient client) {
  if (client == NfsClient::Gvfs) {
    // Mounting through GVfs would silently drop these: the user asked for them, so say so.
    std::vector<std::string> cannot;
    if (is_kerberos(spec.security)) {
      // The enum's value is the index into the table, so the rows of kNfsSecurities must keep the
      // order of NfsSecurity; the same holds for versions and transports.
      cannot.push_back("Kerberos (" + std::string(kNfsSecurities[static_cast<size_t>(spec.security)].json) + ")");
    }
    // Auto has to stay out of this branch: its option is empty, and substr(5) on an empty text
    // would throw.
    if (spec.version != NfsVersion::Auto && spec.version != NfsVersion::V3) {
      // "vers=4.1" -> "NFS 4.1"
      cannot.push_back("NFS " + std::string(kNfsVersions[static_cast<size_t>(spec.version)].option.substr(5)));
    }
    if (spec.transport == NfsTransport::Udp) cannot.push_back("Transport UDP");
    if (cannot.empty()) return std::nullopt;
    std::string list;
    for (const std::string& item : cannot) list += (list.empty() ? "" : ", ") + item;
    return key_text("err.nfs.generic",
                    {"Ohne Administratorrechte oder NFS-Client im Kernel bindet Tandemix NFS-Freigaben über GVfs ein "
                     "(NFS 3 über TCP, ohne Kerberos); nicht möglich ist dabei: " +
                     list});
  }
  // Linux has no realm option: the credential comes from the ticket cache, so a realm given
  // here could silently mount with another identity than the one asked for.
  if (!spec.realm.empty()) {
    return key_text("err.nfs.generic",
                    {"Die Wahl eines Kerberos-Realms ist auf diesem System nicht verfügbar; lassen Sie das Feld leer"});
  }
  return std::nullopt;
}

bool filesystems_list_nfs(std::string_view text) {
  // Lines are "nodev\t<name>" or "\t<name>".
  while (!text.empty()) {
    const size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    // A last line without a newline has end equal to the size; the min keeps the removal within
    // the text and leaves it empty, which ends the loop.
    text.remove_prefix(std::min(end + 1, text.size()));
    const size_t tab = line.rfind('\t');
    const std::string_view name = tab == std::string_view::npos ? line : line.substr(tab + 1);
    // Compared as a whole name, so "nfsd" and "fuse.nfs" do not count as the client.
    if (name == "nfs" || name == "nfs4") return true;
  }
  return false;
}

// Host and path are joined without a separator, because a checked path starts with "/".
std::string nfs_gvfs_uri(const NfsSpec& spec) { return "nfs://" + bracketed_host(spec.host) + spec.path; }

std::string nfs_volume_name(const NfsSpec& spec) {
  for (std::string_view candidate : {std::string_view(spec.label), last_segment(spec.path), std::string_view(spec.host)}) {
    if (auto name = remote::sanitize_volume_name(candidate)) return *name;
  }
  return "NFS";
}

std::string nfs_options_text(const NfsSpec& spec) {
  // This entry is always present, so each later one can simply bring its own comma.
  std::string out = "noresvport";
  for (std::string_view option : {kNfsVersions[static_cast<size_t>(spec.version)].option,
                                  kNfsSecurities[static_cast<size_t>(spec.security)].option,
                                  kNfsTransports[static_cast<size_t>(spec.transport)].option}) {
    if (!option.empty()) out += "," + std::string(option);
  }
  if (spec.no_locks) out += ",nolocks";
  if (!spec.realm.empty()) out += ",realm=" + spec.realm;
  return out;
}

std::vector<std::string> nfs_mount_args(const NfsSpec& spec, const std::string& folder) {
  std::string options = nfs_options_text(spec);
  // The same switch under Linux's name; the token is always whole, never part of the realm.
  const std::string_view from = ",nolocks";
  if (const size_t at = options.find(from); at != std::string::npos &&
                                            (at + from.size() == options.size() || options[at + from.size()] == ',')) {
    options.replace(at, from.size(), ",nolock");
  }
  return {"-t", "nfs", "-o", options, nfs_source(spec), folder};
}

std::string nfs_source(const NfsSpec& spec) { return bracketed_host(spec.host) + ":" + spec.path; }

std::string nfs_descriptor(const NfsSpec& spec) { return "nfs://" + spec.host + spec.path; }

std::string nfs_failure_key(std::string_view error_output) {
  const std::string lowered = lower_ascii(error_output);
  for (const FailureRow& row : failure_rows()) {
    for (std::string_view phrase : row.phrases) {
      if (lowered.find(phrase) != std::string::npos) return std::string(row.key);
    }
  }
  // With empty error text the key still ends in the separator, followed by an empty detail.
  return key_text("err.nfs.generic", {trim_white_space(error_output)});
}

std::string nfs_access_error(int err, const std::optional<FolderOwner>& owner, uid_t own_uid) {
  // Owner and mode explain only a refused permission; for any other errno they are ignored, even
  // when known.
  if (err != EACCES && err != EPERM) return key_text("err.nfs.unreadable", {os_error_text(err)});
  if (!owner) return "err.nfs.noAccess";
  char mode[8];
  // The mask drops the file type and the special bits, so 040700 becomes "700"; at most three
  // digits are left, which fit the buffer.
  std::snprintf(mode, sizeof mode, "%o", static_cast<unsigned>(owner->mode & 0777));
  return key_text("err.nfs.noAccessDetails", {owner->uid, owner->gid, std::string(mode), own_uid});
}

}  // namespace tandemix::volumes
