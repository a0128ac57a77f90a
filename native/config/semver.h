#pragma once
// Semantic versions (major.minor.patch[-pre][+build]) with the standard precedence order.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io_error.h"

namespace tandemix::config {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre;  // dot-separated pre-release identifiers, empty for a release
  std::string build;             // build metadata; ignored by comparison

  // Parses a strict semantic version; InvalidInput naming the text when it is not one.
  static Result<SemVer> parse(std::string_view text);

  // "1.2.3-rc.1+build.5"
  std::string to_string() const;

  // Precedence: numbers first, a pre-release sorts before its release, build metadata ignored.
  std::strong_ordering operator<=>(const SemVer& other) const;
  bool operator==(const SemVer& other) const { return (*this <=> other) == 0; }
};

}  // namespace tandemix::config
