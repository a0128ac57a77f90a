#pragma once
// Running curl for one WebDAV request: the whole request, credentials included, travels as a
// configuration text on its standard input, never on a command line.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/cancel_flag.h"
#include "platform/io_error.h"

namespace tandemix::volumes {

// How one curl run ended.
struct CurlRun {
  int exit_code = 0;  // curl's exit status; 128 + the signal when it was killed by one
  std::string out;
  std::string err;
  bool succeeded() const { return exit_code == 0; }
};

// The text escaped to stand between the double quotes of a configuration line: tab, line feed,
// vertical tab, carriage return, '"' and '\' as backslash escapes; every other control character
// (below U+0020, U+007F to U+009F) dropped.
std::string quote_curl_config_value(std::string_view text);

// True when the text is UTF-8 and the quoting keeps every character of it.
bool survives_curl_quoting(std::string_view text);

// Runs curl with "--disable --config -" and the configuration on standard input. A set cancel
// flag kills it and fails with the interrupted error "cancelled"; a start failure is the
// system's error.
Result<CurlRun> run_curl_config(const std::string& config, const CancelFlag& cancel);

// The HTTP status after the last status marker in the output (the whole output when there is
// none), trimmed; an optional "+", then decimal digits up to 65535. 0 for anything else.
uint16_t parse_http_status_marker(std::string_view output);

}  // namespace tandemix::volumes
