#pragma once
// The checks an address of a network share passes before anything is mounted: a known scheme, a
// host, no credentials, query or fragment in it, and the insecure protocols only after the
// user's confirmation and only towards a private, link-local or loopback IP address.

#include <string>
#include <string_view>

#include "platform/io_error.h"
#include "volumes/web_url.h"

namespace tandemix::volumes {

struct CheckedShareUrl {
  WebUrl url;
  std::string text;  // the URL's standard serialisation
};

// The address parsed and checked in this order, the first failure being the answer (own
// message, an "err." key without arguments): empty after trimming or a control character
// "err.network.badchars"; not a URL "err.network.invalidUrl"; a scheme other than smb, https
// (free) or http, ftp, ftps, afp, nfs, cifs (insecure) "err.network.scheme"; no host
// "err.network.invalidUrl"; user or password "err.network.credentials"; "?" or "#"
// "err.network.invalidUrl"; insecure without `allow_insecure_local` "err.network.insecureConfirm",
// or not towards a private IP literal "err.network.localIpOnly".
Result<CheckedShareUrl> check_share_url(std::string_view text, bool allow_insecure_local);

// True for the schemes that need confirmation and a local IP address.
bool is_insecure_share_scheme(std::string_view scheme);

}  // namespace tandemix::volumes
