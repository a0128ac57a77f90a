#pragma once
// WebDAV servers on 127.0.0.1 for tests: rclone over plain http, the scripted server of
// tests/servers/webdav_script_server.mjs, and a curl that records each request's arguments and
// configuration before it runs. Include as "../../tests/support/webdav_servers.h".

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "loopback_servers.h"

namespace tandemix::test_support {

// rclone serving `root` over http with the login, files put into `root` shown at once.
inline BackgroundServer serve_rclone_webdav_http(const std::string& root, const std::string& user,
                                                 const std::string& pass, int port = free_tcp_port()) {
  std::filesystem::create_directories(root);
  return BackgroundServer(rclone_serve_request("webdav", root, user, pass, port, {}, DiskChanges::ShowAtOnce),
                          port, root + ".webdav.log");
}

#ifdef TANDEMIX_SOURCE_DIR
// The scripted server; `log_base` names its log file (".script.log" appended).
inline BackgroundServer serve_webdav_script(const std::string& log_base, const std::string& user,
                                            const std::string& pass, int port = free_tcp_port()) {
  ChildRequest request;
  request.program = "/usr/bin/node";
  request.args = {std::string(TANDEMIX_SOURCE_DIR) + "/tests/servers/webdav_script_server.mjs", std::to_string(port)};
  request.env = {{"DAV_USER", user}, {"DAV_PASS", pass}};
  return BackgroundServer(std::move(request), port, log_base + ".script.log");
}
#endif

// The scripted server's state: {files: {path: size}, folders, log: ["PUT /a", ...], receiving}.
inline nlohmann::json webdav_script_state(int port) {
  ChildRequest request;
  request.program = "/usr/bin/curl";
  request.args = {"-s", "http://127.0.0.1:" + std::to_string(port) + "/__state"};
  auto outcome = run_child(std::move(request));
  if (!outcome.ok() || !outcome.value().succeeded()) return nullptr;
  return nlohmann::json::parse(outcome.value().out, nullptr, false);
}

// One request seen by the recording curl.
struct RecordedCurl {
  std::vector<std::string> args;
  std::string config;
};

// Writes `folder`/curl: it appends its arguments and standard input to `folder`/curl.log, then
// becomes the real curl with the same arguments and input. Answers its path.
inline std::string write_recording_curl(const std::string& folder) {
  const std::string path = folder + "/curl";
  std::ofstream(path) << "#!/bin/sh\n"
                         "log=\"$(dirname \"$0\")/curl.log\"\n"
                         "in=$(mktemp) || exit 125\n"
                         "cat >\"$in\"\n"
                         "{ printf 'C %s\\n' \"$#\"; for a in \"$@\"; do printf 'A %s\\n%s\\n' \"${#a}\" \"$a\"; done\n"
                         "  printf 'I %s\\n' \"$(wc -c <\"$in\" | tr -d ' ')\"; cat \"$in\"; printf '\\n'; } >>\"$log\"\n"
                         "exec 3<\"$in\"\n"
                         "rm -f \"$in\"\n"
                         "exec /usr/bin/curl \"$@\" <&3 3<&-\n";
  ::chmod(path.c_str(), 0755);
  return path;
}

// The requests the recording curl in `folder` saw, in order.
inline std::vector<RecordedCurl> read_recorded_curl(const std::string& folder) {
  std::ifstream in(folder + "/curl.log", std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();
  std::vector<RecordedCurl> calls;
  std::size_t pos = 0;
  auto read_block = [&](char tag) -> std::string {
    if (pos + 2 > text.size() || text[pos] != tag) return {};
    const std::size_t eol = text.find('\n', pos);
    const std::size_t n = std::stoul(text.substr(pos + 2, eol - pos - 2));
    std::string bytes = text.substr(eol + 1, n);
    pos = eol + 1 + n + 1;
    return bytes;
  };
  while (pos < text.size() && text[pos] == 'C') {
    const std::size_t eol = text.find('\n', pos);
    const std::size_t count = std::stoul(text.substr(pos + 2, eol - pos - 2));
    pos = eol + 1;
    RecordedCurl call;
    for (std::size_t i = 0; i < count; ++i) call.args.push_back(read_block('A'));
    call.config = read_block('I');
    calls.push_back(std::move(call));
  }
  return calls;
}

// The request method of a recorded configuration: its "request" line, "PUT" for an upload.
inline std::string recorded_method(const RecordedCurl& call) {
  if (call.config.find("\nupload-file = ") != std::string::npos) return "PUT";
  const std::size_t at = call.config.find("\nrequest = \"");
  if (at == std::string::npos) return "?";
  const std::size_t start = at + 12;
  return call.config.substr(start, call.config.find('"', start) - start);
}

}  // namespace tandemix::test_support
