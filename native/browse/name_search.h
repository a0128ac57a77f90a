#pragma once
// The recursive search by name below a folder: a case-insensitive substring, or a whole-name
// pattern with "*" and "?".

#include <cstdint>
#include <string>
#include <string_view>

#include "browse/dir_entry.h"
#include "platform/io_error.h"

namespace tandemix {

// How a query matches lower-cased names. A query holding "*" or "?" is a pattern with "*" added
// at either end that lacks one; any other query is a substring.
class NameMatcher {
 public:
  explicit NameMatcher(std::string_view query);
  bool empty() const { return lower_query_.empty(); }
  // Whether the name (its bytes; lower-cased here) matches.
  bool matches(std::string_view name) const;

 private:
  std::string lower_query_;
  std::string pattern_;  // empty for a substring query
  mutable std::string scratch_;
};

// The name as text (ill-formed UTF-8 as U+FFFD), fully lower-cased: ASCII without a call.
void lower_name(std::string_view name, std::string& out);

// The entries below `root` (tilde expanded here) whose names match `query`, in walk order, at
// most `max_results` (0 means 1000). Hidden items are passed over, and hidden folders not
// entered, unless `show_hidden`; links are never entered. Unreadable folders and matches whose
// status cannot be read count in `skipped`. An empty query answers an empty listing without
// touching the disk. A root that cannot be walked fails with own message
// "<root>: IO error for operation on <root>: <system text>".
Result<DirListing> search_in_dir(const std::string& root, std::string_view query, bool show_hidden,
                                 std::uint64_t max_results);

}  // namespace tandemix
