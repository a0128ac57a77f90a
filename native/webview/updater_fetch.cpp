/*
 * Downloads through libcurl with an address rule, a size limit and quick cancellation.
 * fetch_streamed checks the address, sets up an easy handle and lets perform drive it through a
 * multi handle. Body data comes back in on_body, which reports the size once through announce and
 * then passes the bytes on. A Transfer on the stack of fetch_streamed ties the C callback to the
 * policy and the caller's functions, so it has to outlive the transfer. fetch_text takes the same
 * path and gathers the chunks in a string.
 */
#include "webview/updater_fetch.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace tandemix::webview {
namespace {

IoError fetch_error(std::string message) { return IoError::own(IoErrorKind::Other, std::move(message)); }

// call_once lets downloads that start on several threads share one initialisation and wait until
// it is complete.
void global_init_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

// State of one transfer, handed to on_body as its user pointer. `received` counts the bytes passed
// on, without a refused piece; `too_large` tells a stop at the limit from other write errors.
struct Transfer {
  const FetchPolicy* policy = nullptr;
  CURL* curl = nullptr;
  const OnStart* on_start = nullptr;
  const OnChunk* on_chunk = nullptr;
  bool started = false;
  std::uint64_t received = 0;
  bool too_large = false;
};

// Called for each body piece, when the headers are already in, and once more after a successful
// transfer; `started` turns the later calls into no-ops.
void announce(Transfer& t) {
  if (t.started) return;
  t.started = true;
  curl_off_t length = -1;
  curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  std::optional<std::uint64_t> announced;
  // libcurl reports -1 for an unknown length, which becomes nullopt. A length of 0 is a real size
  // and is passed on.
  if (length >= 0) announced = static_cast<std::uint64_t>(length);
  (*t.on_start)(announced);
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  size_t n = size * count;
  // Counts the bytes that really arrive, so the limit holds without an announced length too. With
  // a limit of 10 and 8 received, a piece of 2 still fits, while a piece of 3 makes 11 and is
  // refused whole.
  if (t.policy->max_bytes && t.received + n > t.policy->max_bytes) {
    t.too_large = true;
    return CURL_WRITEFUNC_ERROR;
  }
  announce(t);
  t.received += n;
  if (n) (*t.on_chunk)(std::string_view(data, n));
  return n;
}

struct MultiDeleter {
  void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};

// Runs the transfer to its end, looking at the cancel flag at least every 100 ms: an idle
// connection would otherwise hold a quitting program for up to a second per progress call.
CURLcode perform(CURL* c, const CancelFlag& cancel) {
  std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
  if (!multi || curl_multi_add_handle(multi.get(), c) != CURLM_OK) return CURLE_OUT_OF_MEMORY;
  CURLcode result = CURLE_OK;
  for (;;) {
    // Tested before the first perform as well, so a flag that is already set ends the call before
    // any request goes out.
    if (cancel.is_cancelled()) {
      result = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    int running = 0;
    if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
      result = CURLE_RECV_ERROR;
      break;
    }
    if (running == 0) {
      int left = 0;
      CURLMsg* msg = curl_multi_info_read(multi.get(), &left);
      // The multi handle drives a single transfer, so once nothing runs, the first message is that
      // transfer's result.
      result = msg && msg->msg == CURLMSG_DONE ? msg->data.result : CURLE_RECV_ERROR;
      break;
    }
    curl_multi_poll(multi.get(), nullptr, 0, 100, nullptr);
  }
  // The easy handle has to leave the multi handle before either is cleaned up; `multi` goes on
  // return, the easy handle later in fetch_streamed.
  curl_multi_remove_handle(multi.get(), c);
  return result;
}

}  // namespace

Status check_update_address(std::string_view url, const FetchPolicy& policy) {
  std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
  std::string text(url);
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK)
    return IoError::own(IoErrorKind::InvalidInput, "invalid update address: " + text);
  char* scheme = nullptr;
  char* host = nullptr;
  curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0);
  curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0);
  // A part that the address lacks leaves its pointer null. The copies let the libcurl strings be
  // freed before the returns below.
  std::string s = scheme ? scheme : "", h = host ? host : "";
  curl_free(scheme);
  curl_free(host);
  if (s == "https") return ok_status();
  if (s == "http" && policy.allow_loopback_http && h == "127.0.0.1") return ok_status();
  return IoError::own(IoErrorKind::InvalidInput, "update address must use https: " + text);
}

Status fetch_streamed(const std::string& url, const FetchPolicy& policy, const OnStart& on_start,
                      const OnChunk& on_chunk) {
  if (auto ok = check_update_address(url, policy); !ok) return ok.error();
  global_init_once();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return fetch_error("cannot start a download");

  Transfer t{&policy, curl.get(), &on_start, &on_chunk};
  char errbuf[CURL_ERROR_SIZE] = {};
  const char* protocols = policy.allow_loopback_http ? "http,https" : "https";
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, protocols);
  // check_update_address sees only the first address; this list keeps a redirect from leaving
  // https when loopback http is not allowed.
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);  // release files are usually redirected
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  // Turns a status of 400 or above into an error, so that an error page does not reach on_chunk as
  // if it were the package.
  curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
  // Less than 1 byte per second for 60 seconds ends the transfer. No total time limit is set, so a
  // slow download that keeps moving may go on.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);  // a stalled server ends the transfer
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 60L);
  curl_easy_setopt(c, CURLOPT_USERAGENT, "Tandemix-Updater");
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  // Refuses an announced size above the limit before the body is read; on_body covers bodies that
  // announce none.
  if (policy.max_bytes) curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(policy.max_bytes));

  CURLcode rc = perform(c, policy.cancel);
  if (rc == CURLE_ABORTED_BY_CALLBACK) return fetch_error(kUpdateCancelled);
  if (t.too_large || rc == CURLE_FILESIZE_EXCEEDED)
    return fetch_error("download of " + url + " failed: larger than " + std::to_string(policy.max_bytes) + " bytes");
  if (rc != CURLE_OK)
    return fetch_error("download of " + url + " failed: " + (errbuf[0] ? errbuf : curl_easy_strerror(rc)));
  announce(t);  // an empty body still announces itself
  return ok_status();
}

Result<std::string> fetch_text(const std::string& url, const FetchPolicy& policy) {
  std::string body;
  auto done = fetch_streamed(
      url, policy, [](std::optional<std::uint64_t>) {}, [&](std::string_view chunk) { body.append(chunk); });
  if (!done) return done.error();
  return body;
}

}  // namespace tandemix::webview
