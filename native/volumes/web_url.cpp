// The WHATWG URL standard's basic parser for an absolute URL (no base, no state override) and
// its serialiser. The parser walks UTF-8 bytes: every delimiter is ASCII and the encode sets
// take every non-ASCII byte, so bytes give what code points give.

#include "volumes/web_url.h"

#include <array>

#include "platform/text.h"
#include "volumes/web_url_encode.h"

namespace tandemix::volumes {
namespace {

// A parse moves forward through this list or stays where it is, even when the read position steps
// back.
enum class State {
  SchemeStart, Scheme, SpecialAuthoritySlashes, SpecialAuthorityIgnoreSlashes, PathOrAuthority,
  Authority, Host, Port, PathStart, Path, OpaquePath, Query, Fragment,
};

// These take int so that -1, the end of the input, can be passed in and matches nothing.
bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
char lower(int c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); }

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "ftp") return 21;
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  return std::nullopt;
}

// Only the first argument is folded; lower_text must already be in lower case.
bool ascii_equal_lower(std::string_view text, std::string_view lower_text) {
  if (text.size() != lower_text.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (lower(static_cast<unsigned char>(text[i])) != lower_text[i]) return false;
  }
  return true;
}

bool is_single_dot(std::string_view s) { return s == "." || ascii_equal_lower(s, "%2e"); }

bool is_double_dot(std::string_view s) {
  return s == ".." || ascii_equal_lower(s, ".%2e") || ascii_equal_lower(s, "%2e.") ||
         ascii_equal_lower(s, "%2e%2e");
}

// The input without leading and trailing C0 controls and spaces, and without any tab or newline.
std::string clean_input(std::string_view text) {
  const std::string valid = lossy_utf8(text);
  std::string_view view = valid;
  while (!view.empty() && static_cast<unsigned char>(view.front()) <= 0x20) view.remove_prefix(1);
  while (!view.empty() && static_cast<unsigned char>(view.back()) <= 0x20) view.remove_suffix(1);
  std::string out;
  for (char c : view) {
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  }
  return out;
}

}  // namespace

// The comparison is exact, so the scheme must be in lower case, as the Scheme state stores it.
// "smb" and "nfs" are not special, so a backslash is no delimiter in their URLs.
bool is_special_scheme(std::string_view scheme) {
  static constexpr std::array<std::string_view, 6> kSpecial = {"ftp", "file", "http", "https", "ws", "wss"};
  for (auto s : kSpecial) {
    if (s == scheme) return true;
  }
  return false;
}

// Runs a state machine over the cleaned bytes and one further step for the end. A state that meets
// a byte meant for the next one steps p back, so that the loop delivers the byte again. On a
// failure the partly filled URL is dropped and nullopt returned.
std::optional<WebUrl> parse_web_url(std::string_view text) {
  const std::string input = clean_input(text);
  WebUrl url;
  State state = State::SchemeStart;
  std::string buffer;
  bool special = false;
  bool at_sign_seen = false, inside_brackets = false, password_token_seen = false;
  // Where the host begins, as far as is known: after the slashes, or after the latest "@".
  std::size_t authority_start = 0;
  unsigned port = 0;
  bool port_seen = false;
  // Bytes come out as 0 to 255 and anything past the end as -1, so looking ahead needs no bounds
  // check and no byte can pass for the end.
  const auto at = [&](std::size_t i) -> int {
    return i < input.size() ? static_cast<unsigned char>(input[i]) : -1;
  };
  // "?" starts the query, "#" the fragment (each present from then on, even when empty).
  const auto begin_query_or_fragment = [&](int c) {
    if (c == '?') {
      url.query.emplace();
      state = State::Query;
    } else if (c == '#') {
      url.fragment.emplace();
      state = State::Fragment;
    }
    return c == '?' || c == '#';
  };

  for (std::size_t p = 0;; ++p) {
    const int c = at(p);
    switch (state) {
      case State::SchemeStart:
        if (!is_alpha(c)) return std::nullopt;  // no scheme, and there is no base URL
        buffer += lower(c);
        state = State::Scheme;
        break;
      case State::Scheme:
        if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
          buffer += lower(c);
          break;
        }
        if (c != ':') return std::nullopt;
        url.scheme = buffer;
        buffer.clear();
        special = is_special_scheme(url.scheme);
        // Such a URL leaves without host or path and is serialised as "file:".
        if (url.scheme == "file") return url;  // never a network share: the scheme is enough
        if (special) {
          state = State::SpecialAuthoritySlashes;
        } else if (at(p + 1) == '/') {
          state = State::PathOrAuthority;
          ++p;
        } else {
          // In "smb:share" the text "share" becomes one opaque piece, and the host stays unset.
          url.opaque_path = true;
          url.path.emplace_back();
          state = State::OpaquePath;
        }
        break;
      case State::SpecialAuthoritySlashes:
        state = State::SpecialAuthorityIgnoreSlashes;
        if (c == '/' && at(p + 1) == '/') ++p;
        else --p;
        break;
      case State::SpecialAuthorityIgnoreSlashes:
        if (c != '/' && c != '\\') {
          state = State::Authority;
          authority_start = p;
          --p;
        }
        break;
      case State::PathOrAuthority:
        if (c == '/') {
          state = State::Authority;
          authority_start = p + 1;
        } else {
          state = State::Path;
          --p;
        }
        break;
      case State::Authority:
        if (c == '@') {
          // An earlier "@" turns out to belong to the user name: "a@b@h" gives the user "a%40b"
          // and the host "h".
          if (at_sign_seen) buffer = "%40" + buffer;
          at_sign_seen = true;
          for (char b : buffer) {
            // The first colon separates name and password, and later ones are data: "u:p:q@h"
            // gives the password "p%3Aq".
            if (b == ':' && !password_token_seen) {
              password_token_seen = true;
              continue;
            }
            (password_token_seen ? url.password : url.username) +=
                percent_encode(std::string_view(&b, 1), EncodeSet::Userinfo);
          }
          buffer.clear();
          authority_start = p + 1;
        } else if (c == -1 || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
          if (at_sign_seen && buffer.empty()) return std::nullopt;
          buffer.clear();
          // The bytes since the last "@" were collected in case they were credentials. Now they
          // are read again as the host: the loop's increment brings p to authority_start, which is
          // at least 1 because a scheme and its colon come first.
          p = authority_start - 1;
          state = State::Host;
        } else {
          buffer += static_cast<char>(c);
        }
        break;
      case State::Host:
        // Colons between brackets belong to an IPv6 address: in "[fe80::1]:80" the one after "]"
        // starts the port.
        if (c == ':' && !inside_brackets) {
          if (buffer.empty()) return std::nullopt;
          url.host = parse_web_url_host(buffer, special);
          if (!url.host) return std::nullopt;
          buffer.clear();
          state = State::Port;
        } else if (c == -1 || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
          --p;
          if (special && buffer.empty()) return std::nullopt;
          url.host = buffer.empty() ? std::optional<std::string>("") : parse_web_url_host(buffer, special);
          if (!url.host) return std::nullopt;
          buffer.clear();
          state = State::PathStart;
        } else {
          if (c == '[') inside_brackets = true;
          if (c == ']') inside_brackets = false;
          buffer += static_cast<char>(c);
        }
        break;
      case State::Port:
        if (is_digit(c)) {
          // Digits only grow the number, so it may be checked as it is read.
          port = port * 10 + static_cast<unsigned>(c - '0');
          // Stopping here also keeps the next multiplication by ten far from overflowing.
          if (port > 65535) return std::nullopt;
          port_seen = true;
        } else if (c == -1 || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
          if (port_seen) {
            if (default_port(url.scheme) == port) url.port.reset();
            else url.port = static_cast<std::uint16_t>(port);
          }
          state = State::PathStart;
          --p;
        } else {
          return std::nullopt;
        }
        break;
      case State::PathStart:
        if (special) {
          state = State::Path;
          if (c != '/' && c != '\\') --p;
        } else if (!begin_query_or_fragment(c) && c != -1) {
          state = State::Path;
          if (c != '/') --p;
        }
        break;
      case State::Path:
        if (c == -1 || c == '/' || (special && c == '\\') || c == '?' || c == '#') {
          const bool slash = c == '/' || (special && c == '\\');
          if (is_double_dot(buffer)) {
            // "/a/b/../c" becomes "/a/c"; at the root there is nothing to remove and the ".." is
            // dropped.
            if (!url.path.empty()) url.path.pop_back();
            // A dot segment at the very end leaves an empty segment, which keeps the final slash:
            // "/a/.." gives "/" and "/a/." gives "/a/".
            if (!slash) url.path.emplace_back();
          } else if (is_single_dot(buffer)) {
            if (!slash) url.path.emplace_back();
          } else {
            url.path.push_back(buffer);
          }
          buffer.clear();
          // Changes the state for "?" and "#"; after a slash the next segment begins in the same
          // state.
          begin_query_or_fragment(c);
        } else {
          buffer += percent_encode(std::string(1, static_cast<char>(c)), EncodeSet::Path);
        }
        break;
      case State::OpaquePath:
        if (!begin_query_or_fragment(c) && c != -1) {
          url.path.back() += percent_encode(std::string(1, static_cast<char>(c)), EncodeSet::C0Control);
        }
        break;
      case State::Query:
        if (c == '#' || c == -1) {
          *url.query += percent_encode(buffer, special ? EncodeSet::SpecialQuery : EncodeSet::Query);
          buffer.clear();
          if (c == '#') begin_query_or_fragment(c);
        } else {
          buffer += static_cast<char>(c);
        }
        break;
      case State::Fragment:
        // Nothing ends a fragment but the end of the input, so another "#" is data.
        if (c != -1) *url.fragment += percent_encode(std::string(1, static_cast<char>(c)), EncodeSet::Fragment);
        break;
    }
    // A state that steps back at the end hands the end to the next state.
    if (p == input.size()) break;
  }
  return url;
}

// Joins the stored parts without encoding them, because the parser has already done so; encoding
// again could change them.
std::string serialize_web_url(const WebUrl& url) {
  std::string out = url.scheme + ":";
  if (url.host) {
    out += "//";
    if (!url.username.empty() || !url.password.empty()) {
      out += url.username;
      if (!url.password.empty()) out += ":" + url.password;
      out += "@";
    }
    out += *url.host;
    if (url.port) out += ":" + std::to_string(*url.port);
  }
  if (url.opaque_path) {
    if (!url.path.empty()) out += url.path.front();
  } else {
    if (!url.host && url.path.size() > 1 && url.path.front().empty()) out += "/.";
    for (const std::string& segment : url.path) out += "/" + segment;
  }
  if (url.query) out += "?" + *url.query;
  if (url.fragment) out += "#" + *url.fragment;
  return out;
}

}  // namespace tandemix::volumes
