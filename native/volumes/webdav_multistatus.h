#pragma once
// Reading a WebDAV PROPFIND answer (a DAV: multistatus document) with a namespace-aware XML
// parser: the one place that reads these answers, for every caller.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io_error.h"

namespace tandemix::volumes {

// What one <response> of the answer says about its resource.
struct PropfindResponse {
  std::string href;                 // trimmed, XML references resolved, still percent-encoded
  bool is_collection = false;       // its resourcetype holds <collection/>
  std::optional<uint64_t> size;     // getcontentlength
  std::optional<int64_t> modified;  // getlastmodified, Unix seconds
  std::optional<int64_t> created;   // creationdate, Unix seconds
};

// The responses of a multistatus body in document order. Elements count by namespace "DAV:"
// and local name, whatever prefix they are written with (the first of each property in a
// response is read). The body is read as UTF-8, ill-formed bytes as U+FFFD, whatever it
// declares. Entities are not substituted, no DTD is loaded and nothing is fetched from
// the network. A body that is not namespace-well-formed XML, or whose root is not a DAV:
// multistatus, is an error that names the fault.
Result<std::vector<PropfindResponse>> read_multistatus(std::string_view body);

}  // namespace tandemix::volumes
