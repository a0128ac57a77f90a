/*
 * Each builder puts together one curl configuration as text, line by line, and returns it; nothing
 * is sent from here. Values from outside pass through quote_curl_config_value before they are
 * placed between quotes, while fixed values are written directly. The finished text holds the
 * password in readable form, so it needs the same care as the password itself. The only shared
 * state is the stall time, which a scope object swaps and later restores.
 */
#include "volumes/webdav_requests.h"

#include <atomic>

#include "volumes/webdav_curl.h"
#include "volumes/webdav_lookup.h"

namespace tandemix::volumes {
namespace {

// Atomic, so one thread may read the stall while another swaps it. propfind_config does not look
// at it: it uses the number it is given, and its default argument is the constant.
std::atomic<int> g_stall_seconds{kPropfindStallSeconds};

void flag(std::string& config, const char* key) {
  config += key;
  config += '\n';
}

// A fixed value, written as it is.
void literal(std::string& config, const char* key, const std::string& value) {
  // Nothing is escaped here, so a value that may hold a quote or a backslash must arrive already
  // escaped, as user_line and move_config see to.
  config += key;
  config += " = \"";
  config += value;
  config += "\"\n";
}

void quoted(std::string& config, const char* key, const std::string& value) {
  literal(config, key, quote_curl_config_value(value));
}

// One quoted value: two quoted halves would end the value at the first one's quote.
void user_line(std::string& config, const std::string& user, const std::string& password) {
  // For the user ann and the password s3cr"e\t the line reads user = "ann:s3cr\"e\\t". Curl splits
  // the value at the first colon, so a password may contain more of them.
  literal(config, "user", quote_curl_config_value(user) + ":" + quote_curl_config_value(password));
}

// The response body is discarded, which leaves the marker and the status number as all that curl
// writes to its standard output.
void marker_only(std::string& config) {
  literal(config, "output", "/dev/null");
  literal(config, "write-out", std::string(kHttpCodeMarker) + "%{http_code}");
}

}  // namespace

std::string propfind_config(const std::string& url, const std::string& user, const std::string& password,
                            uint8_t depth, int stall_seconds) {
  std::string config;
  flag(config, "silent");
  flag(config, "show-error");
  literal(config, "request", "PROPFIND");
  literal(config, "header", "Depth: " + std::to_string(depth));
  literal(config, "connect-timeout", "30");
  // This works together with speed-time: curl gives up once the rate has stayed below this limit
  // for that many seconds. A long answer that keeps arriving is therefore bounded only by
  // max-time.
  literal(config, "speed-limit", "1");
  literal(config, "speed-time", std::to_string(stall_seconds));
  literal(config, "max-time", "1800");
  literal(config, "output", "-");
  // The doubled backslash puts the two characters \n into the configuration, and curl turns them
  // into a line break. The leading break keeps the marker on its own line even when the body does
  // not end with one.
  literal(config, "write-out", std::string("\\n") + kHttpCodeMarker + "%{http_code}\\n");
  quoted(config, "url", url);
  user_line(config, user, password);
  return config;
}

std::string mkcol_config(const std::string& url, const std::string& user, const std::string& password) {
  std::string config;
  flag(config, "silent");
  flag(config, "show-error");
  literal(config, "request", "MKCOL");
  marker_only(config);
  quoted(config, "url", url);
  user_line(config, user, password);
  return config;
}

std::string put_config(const std::string& source, const std::string& url, const std::string& user,
                       const std::string& password) {
  std::string config;
  flag(config, "silent");
  flag(config, "show-error");
  flag(config, "fail");
  // curl would expand "{a,b}" and "[1-3]" in the file name into other files.
  flag(config, "globoff");
  // "-" and "." would make curl read its standard input instead.
  quoted(config, "upload-file", source.empty() || source.front() == '/' ? source : "./" + source);
  literal(config, "connect-timeout", "30");
  literal(config, "max-time", "1800");
  marker_only(config);
  quoted(config, "url", url);
  user_line(config, user, password);
  return config;
}

std::string move_config(const std::string& from_url, const std::string& to_url, const std::string& user,
                        const std::string& password) {
  std::string config;
  flag(config, "silent");
  flag(config, "show-error");
  literal(config, "request", "MOVE");
  // Only the URL comes from outside, so it is escaped by itself and the complete header line is
  // then written with literal.
  literal(config, "header", "Destination: " + quote_curl_config_value(to_url));
  literal(config, "header", "Overwrite: T");
  literal(config, "connect-timeout", "30");
  literal(config, "max-time", "1800");
  marker_only(config);
  quoted(config, "url", from_url);
  user_line(config, user, password);
  return config;
}

std::string cleanup_delete_config(const std::string& url, const std::string& user, const std::string& password) {
  std::string config;
  flag(config, "silent");
  flag(config, "show-error");
  literal(config, "request", "DELETE");
  literal(config, "connect-timeout", "30");
  literal(config, "max-time", "60");
  literal(config, "output", "/dev/null");
  quoted(config, "url", url);
  user_line(config, user, password);
  return config;
}

// The exchange stores the new value and hands back the old one in a single step. Nested scopes
// must end in reverse order: with 60 in effect, an outer scope of 2 and an inner one of 1 go back
// to 2 and then to 60.
ScopedPropfindStall::ScopedPropfindStall(int seconds) : previous_(g_stall_seconds.exchange(seconds)) {}
ScopedPropfindStall::~ScopedPropfindStall() { g_stall_seconds.store(previous_); }

int propfind_stall_seconds() { return g_stall_seconds.load(); }

}  // namespace tandemix::volumes
