/*
 * Finds out which SSH keys a server offers, compares them with the known_hosts file and, once the
 * user agrees, stores them there. remote_host_keys only reads: it scans the server, looks up the
 * stored lines and reports fingerprints with a trusted or changed flag. remote_trust_host takes
 * the fingerprints the user was shown, scans again and writes only when both sets agree. The
 * scanning and fingerprinting are done by ssh-keyscan and ssh-keygen as child processes.
 */
#include "remote/host_keys.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/child_process.h"
#include "platform/json_write.h"
#include "platform/replace_file.h"
#include "platform/text.h"
#include "remote/known_hosts.h"
#include "remote/rclone_run.h"
#include "remote/remote_spec_checks.h"

namespace tandemix::remote {
namespace {

IoError key(const char* k) { return IoError::own(IoErrorKind::Other, k); }

// The pieces between the separators (an empty text gives one empty piece).
std::vector<std::string> split_at(std::string_view text, char separator) {
  // "a\n" gives "a" and an empty piece, so callers must expect an empty last line.
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Runs of white space count as one separator, so no field is ever empty.
std::vector<std::string> fields(std::string_view line) {
  std::vector<std::string> out;
  std::istringstream in{std::string(line)};
  for (std::string field; in >> field;) out.push_back(field);
  return out;
}

// The host as ssh-keyscan takes it: an IPv6 address without its brackets.
std::string scan_host(std::string_view host) {
  while (!host.empty() && host.front() == '[') host.remove_prefix(1);
  while (!host.empty() && host.back() == ']') host.remove_suffix(1);
  // "[::1]" becomes "::1"; a name without brackets passes unchanged.
  return std::string(host);
}

// The key lines the server offers, comments and blank lines left out.
Result<std::vector<std::string>> scan(const std::string& host, std::uint16_t port, std::chrono::milliseconds limit) {
  // -T is ssh-keyscan's own timeout in seconds for a connection, while limit bounds the whole run.
  // The "--" ends the options, so the host is never read as one.
  Result<ChildRequest> request =
      request_for(Program::SshKeyscan, {"-p", std::to_string(port), "-T", "10", "--", scan_host(host)});
  if (!request) return key("err.remote.keyscan");
  Result<ChildOutcome> outcome = wait_child_with_timeout(std::move(request.value()), limit, "err.remote.keyscan");
  if (!outcome) return outcome.error();
  std::vector<std::string> lines;
  for (const std::string& raw : split_at(lossy_utf8(outcome.value().out), '\n')) {
    const std::string_view line = trim_white_space(raw);
    if (!line.empty() && line.front() != '#') lines.emplace_back(line);
  }
  // An unreachable server may simply print nothing, so no key lines is a failure and not an empty
  // success.
  if (lines.empty()) return key("err.remote.noHostKey");
  return lines;
}

// "TYPE SHA256:…" for each key, as ssh-keygen -l prints them; none when it cannot be run.
std::optional<std::vector<std::string>> fingerprint(const std::vector<std::string>& lines,
                                                    std::chrono::milliseconds limit) {
  // "-f -" makes ssh-keygen read the keys from its standard input, so no temporary file is needed.
  Result<ChildRequest> request = request_for(Program::SshKeygen, {"-l", "-f", "-"});
  if (!request) return std::nullopt;
  std::string input;
  for (const auto& line : lines) input += line + "\n";
  request.value().input = input;
  Result<ChildOutcome> outcome = wait_child_with_timeout(std::move(request.value()), limit, "err.remote.keyscan");
  if (!outcome) return std::nullopt;
  std::vector<std::string> entries;
  for (const std::string& line : split_at(lossy_utf8(outcome.value().out), '\n')) {
    const auto f = fields(line);
    if (f.size() < 2) continue;
    // A line such as "256 SHA256:abc host (ED25519)" ends with the type in brackets; together with
    // the second field it becomes "ED25519 SHA256:abc". The last bracket is searched for, as the
    // comment before it may hold others.
    std::string type = line.substr(line.rfind('(') == std::string::npos ? 0 : line.rfind('(') + 1);
    while (!type.empty() && type.back() == ')') type.pop_back();
    entries.push_back(type + " " + f[1]);
  }
  return entries;
}

using KeyPair = std::pair<std::string, std::string>;  // key type, key

// The key of a known_hosts line: its second and third fields. Every key type counts.
std::optional<KeyPair> key_of(std::string_view line) {
  if (line.empty() || line.front() == '#') return std::nullopt;
  const auto f = fields(line);
  if (f.size() < 3) return std::nullopt;
  return KeyPair{f[1], f[2]};
}

// The lines known_hosts holds for the pattern (ssh-keygen -F), its own comments left out.
Result<std::vector<std::string>> known_lines(const std::string& file, const std::string& pattern) {
  Result<ChildRequest> request = request_for(Program::SshKeygen, {"-F", pattern, "-f", file});
  if (!request) return key("err.remote.keyscan");
  Result<ChildOutcome> outcome = run_child(std::move(request.value()));
  if (!outcome) return key("err.remote.keyscan");
  std::vector<std::string> lines;
  // Keeping only lines that key_of can read is what lets remote_host_keys dereference its result
  // unchecked. An empty list means the host is not known.
  for (const std::string& line : split_at(lossy_utf8(outcome.value().out), '\n')) {
    if (key_of(line)) lines.push_back(line);
  }
  return lines;
}

// Only a missing port becomes SSH's 22; a port sent as 0 stays 0.
std::uint16_t port_or_default(std::optional<std::uint16_t> port) { return port.value_or(22); }

}  // namespace

std::string remote_host_keys_json(const RemoteHostKeys& keys) {
  return json_text(nlohmann::ordered_json{{"host", keys.host},
                                          {"port", keys.port},
                                          {"fingerprints", keys.fingerprints},
                                          {"trusted", keys.trusted},
                                          {"changed", keys.changed}});
}

// Changes nothing in known_hosts. The host is checked before it reaches any child process.
Result<RemoteHostKeys> remote_host_keys(const std::string& host, std::optional<std::uint16_t> sent_port,
                                        const HostKeyLimits& limits) {
  if (!validate_host_name(host)) return key("err.remote.host");
  const std::uint16_t port = port_or_default(sent_port);
  if (port == 0) return key("err.remote.port");
  Result<std::vector<std::string>> scanned = scan(host, port, limits.scan);
  if (!scanned) return scanned.error();
  Result<std::string> file = known_hosts_file();
  if (!file) return file.error();
  Result<std::vector<std::string>> known = known_lines(file.value(), known_hosts_host_pattern(host, port));
  if (!known) return known.error();

  // Only type and key are compared: the host field may be written differently in the scan and in
  // the file.
  std::set<KeyPair> offered;
  for (const auto& line : scanned.value()) {
    if (auto pair = key_of(line)) offered.insert(*pair);
  }
  RemoteHostKeys keys;
  keys.host = host;
  keys.port = port;
  // One shared key is enough, so a server that adds a key of another type stays trusted.
  keys.trusted = std::any_of(known.value().begin(), known.value().end(),
                             [&](const std::string& line) { return offered.count(*key_of(line)) > 0; });
  // For a host without stored lines both flags are false, which tells a new host from one whose
  // keys no longer match.
  keys.changed = !known.value().empty() && !keys.trusted;
  // A failed fingerprint run leaves the list empty instead of failing the call. remote_trust_host
  // refuses an empty list, so such keys cannot be stored.
  keys.fingerprints = fingerprint(scanned.value(), limits.fingerprint).value_or(std::vector<std::string>{});
  return keys;
}

// The lines that are fingerprinted here are the very ones written below, so no further scan can
// slip in between the comparison and the storing. Every failure up to the final replacement leaves
// the file as it was.
Status remote_trust_host(const std::string& host, std::optional<std::uint16_t> sent_port,
                         const std::vector<std::string>& shown_fingerprints, const HostKeyLimits& limits) {
  if (!validate_host_name(host)) return key("err.remote.host");
  if (shown_fingerprints.empty()) return key("err.remote.keyscan");
  const std::uint16_t port = port_or_default(sent_port);
  Result<std::vector<std::string>> scanned = scan(host, port, limits.scan);
  if (!scanned) return scanned.error();
  // Unlike in remote_host_keys, missing fingerprints are an error here, since there would be
  // nothing to compare with what the user saw.
  const auto now = fingerprint(scanned.value(), limits.fingerprint);
  if (!now || now->empty()) return key("err.remote.keyscan");
  // A key swapped after the user looked must not be stored unseen.
  if (std::set<std::string>(now->begin(), now->end()) !=
      std::set<std::string>(shown_fingerprints.begin(), shown_fingerprints.end())) {
    // Compared as sets, so order and repeats do not matter, but one key more or less than shown is
    // refused.
    return key("err.remote.hostKeyChanged");
  }

  Result<std::string> file = known_hosts_file();
  if (!file) return file.error();
  std::ifstream in(file.value(), std::ios::binary);
  std::stringstream old;
  old << in.rdbuf();
  // An unreadable file must not cost the other hosts their lines.
  if (!in.good() && !in.eof()) return key("err.remote.noAppDir");
  // Text that is not valid UTF-8 is left untouched rather than rewritten.
  if (!is_valid_utf8(old.str())) return key("err.remote.noAppDir");

  const std::string pattern = known_hosts_host_pattern(host, port);
  std::string content;
  // Keeps the other hosts' lines and drops this host's old ones, so that replaced keys do not
  // linger beside the new. Comments and blank lines go as well, including the empty piece after
  // the final newline.
  for (const std::string& line : split_at(old.str(), '\n')) {
    const std::string_view trimmed = trim_white_space(line);
    if (trimmed.empty() || trimmed.front() == '#') continue;
    const auto f = fields(line);
    bool names_pattern = false;
    // The first field may list several names separated by commas; each is compared whole, so a
    // host whose name merely contains the pattern keeps its line.
    for (const std::string& name : split_at(f.empty() ? std::string() : f[0], ',')) {
      names_pattern = names_pattern || name == pattern;
    }
    if (!names_pattern) content += line + "\n";
  }
  // All scanned keys are stored, whatever their type, each on a line of its own.
  for (const std::string& line : scanned.value()) content += line + "\n";
  // Only this user may read which hosts they trust, also while the new list is written.
  if (!replace_file_contents(file.value(), content, ReplaceAccess::OwnerOnly)) return key("err.remote.noAppDir");
  return ok_status();
}

}  // namespace tandemix::remote
