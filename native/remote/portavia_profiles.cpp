/*
 * Turns the user's profile file into a list of remote-desktop entries, and opens one of them by
 * handing a URL to gio. Listing goes from the path lookup through a whole-file read to a parser
 * that drops unusable elements one at a time, so a missing or broken file gives an empty list and
 * not an error. Connecting reads the file again and keeps nothing between calls, so it sees the
 * profiles as they are at that moment. Its failures come back as a Status.
 */
#include "remote/portavia_profiles.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/error_text.h"
#include "core/path_functions.h"
#include "core/path_text.h"
#include "platform/child_process.h"
#include "platform/text.h"
#include "platform/json_read.h"
#include "platform/json_write.h"

namespace tandemix::remote {
namespace {

using nlohmann::json;


// The element's trimmed text under `key`; none when it is missing or not a string.
std::optional<std::string> text_of(const json& element, const char* key) {
  auto it = element.find(key);
  if (it == element.end() || !it->is_string()) return std::nullopt;
  return std::string(trim_white_space(it->get_ref<const std::string&>()));
}

// The protocol is compared as written, without trimming or folding case: "s3" drops the element,
// while "S3" and " s3" keep it. An absent protocol, or one that is not a string, keeps it too.
std::optional<RdpProfile> profile_of(const json& element) {
  if (!element.is_object()) return std::nullopt;
  if (auto protocol = element.find("protocol"); protocol != element.end() && protocol->is_string()) {
    const auto& value = protocol->get_ref<const std::string&>();
    if (value == "s3" || value == "swift") return std::nullopt;
  }
  auto id = text_of(element, "id");
  auto name = text_of(element, "name");
  // The emptiness test comes after trimming, so a name of three spaces drops the element just as a
  // missing one does.
  if (!id || id->empty() || !name || name->empty()) return std::nullopt;
  return RdpProfile{std::move(*id), std::move(*name), text_of(element, "host").value_or("")};
}

// The code is a signal number for a signalled child; any other end is worded as an exit status.
std::string exit_text(const ChildOutcome& outcome) {
  if (outcome.end == ChildEnd::Signaled) {
    // The abbreviation comes without "SIG" and is null for a number that has none; 9 gives
    // "signal: 9 (SIGKILL)".
    const char* name = sigabbrev_np(outcome.code);
    return "signal: " + std::to_string(outcome.code) + (name ? " (SIG" + std::string(name) + ")" : "");
  }
  return "exit status: " + std::to_string(outcome.code);
}

}  // namespace

std::optional<std::string> portavia_profiles_file(const std::optional<std::string>& home_dir) {
  if (!home_dir) return std::nullopt;
  const char* data_home = std::getenv("XDG_DATA_HOME");
  // An unset, empty or relative XDG_DATA_HOME falls back to the home folder; looking at the first
  // character covers the last two.
  const std::string base = data_home && data_home[0] == '/' ? std::string(data_home) : join_path(*home_dir, ".local/share");
  return join_path(base, "Portavia/profiles.json");
}

std::vector<RdpProfile> parse_rdp_profiles(std::string_view text) {
  std::vector<RdpProfile> profiles;
  auto value = read_json_text(text);
  if (!value || !value->is_array()) return profiles;
  for (const auto& element : *value) {
    if (auto profile = profile_of(element)) profiles.push_back(std::move(*profile));
  }
  return profiles;
}

std::vector<RdpProfile> read_portavia_profiles() {
  auto file = portavia_profiles_file(user_home_dir());
  if (!file) return {};
  std::ifstream in(*file, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return {};
  return parse_rdp_profiles(text.str());
}

std::string rdp_profiles_json(const std::vector<RdpProfile>& profiles) {
  // The ordered type keeps the keys as inserted; plain json would sort them and put host first.
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const auto& p : profiles) list.push_back({{"id", p.id}, {"name", p.name}, {"host", p.host}});
  return json_text(list);
}

std::string portavia_connect_url(std::string_view id) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "portavia://connect?id=";
  // The byte must be unsigned: as a negative char, 0xC3 would index before the table. Here it
  // gives 12 and 3, so "%C3".
  for (unsigned char c : id) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~';
    if (plain) {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 0x0F];
    }
  }
  return url;
}

Status rdp_connect(std::string_view id) {
  const auto profiles = read_portavia_profiles();
  // Stored ids are trimmed but the argument is not, so " a" does not find "a".
  const auto found = std::find_if(profiles.begin(), profiles.end(), [&](const RdpProfile& p) { return p.id == id; });
  if (found == profiles.end()) return IoError::own(IoErrorKind::NotFound, "err.rdp.unknown");
  // The desktop's handler of the URL's scheme opens it; "--" keeps the URL from reading as an option.
  auto request = request_for(Program::Gio, {"open", "--", portavia_connect_url(found->id)});
  if (!request) return IoError::own(IoErrorKind::NotFound, key_text("err.rdp.open", {request.error().text()}));
  auto outcome = run_child(std::move(request.value()));
  if (!outcome) return IoError::own(IoErrorKind::Other, key_text("err.rdp.open", {outcome.error().text()}));
  // Here the opener did start, and its own end tells of the failure; the two errors above mean
  // that it never ran.
  if (!outcome.value().succeeded()) return IoError::own(IoErrorKind::Other, key_text("err.rdp.open", {exit_text(outcome.value())}));
  return ok_status();
}

}  // namespace tandemix::remote
