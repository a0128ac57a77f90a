#pragma once
// Writing a dropped item into its folder: under a free numbered name beside an existing item, or
// in place of it. An item that is replaced stays whole until the new one is complete beside it,
// and a failure leaves it as it was.

#include <string>

#include "platform/io_error.h"

namespace tandemix::bridge {

// A random (version 4) UUID in its standard text form, upper-case hexadecimal.
std::string random_uuid();

// The hidden sibling a replacement is written under: ".tandemix-<UUID>-<name>" beside the target.
std::string hidden_sibling(const std::string& target);

// Where keep-both writes: `destination` when nothing is there (not even a dangling link), else
// the first free "stem n.ext" (or "stem n") beside it for n = 2 to 9999, the extension split as
// the page splits it (a leading dot starts none); "No free file name available" when all are taken.
Result<std::string> keep_both_target(const std::string& destination);

// Copies `source` to a free `target` exclusively; what the copy made is removed when it fails.
Status copy_to_free_name(const std::string& source, const std::string& target);

// Copies `source` to `target`, replacing what is there: the copy is made under a hidden sibling,
// then exchanged with the target and the old item removed; where the file system refuses the
// exchange, two non-folders are replaced by one rename, and otherwise the old item is moved
// aside, the new one moved in (the old one moved back when that fails) and only then the old one
// removed. On failure the target is unchanged and no sibling remains.
Status copy_into_place(const std::string& source, const std::string& target);

// Tests only: the renames copy_into_place makes besides exclusive ones, each returning 0 or -1
// with errno.
struct PlaceCalls {
  int (*exchange)(const char* a, const char* b);
  int (*replace)(const char* from, const char* to);
};

// Tests only: replaces the calls above for the whole process while in scope (not nestable).
class ScopedPlaceCalls {
 public:
  explicit ScopedPlaceCalls(const PlaceCalls& calls);
  ~ScopedPlaceCalls();
  ScopedPlaceCalls(const ScopedPlaceCalls&) = delete;
  ScopedPlaceCalls& operator=(const ScopedPlaceCalls&) = delete;

 private:
  PlaceCalls calls_;
};

}  // namespace tandemix::bridge
