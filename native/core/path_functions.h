#pragma once
// Pure functions on paths, names and times that every subsystem shares. None keeps state;
// all are safe to call from any thread.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "platform/io_error.h"

namespace tandemix {

// The user's home folder: HOME when set and not empty, else the password database's entry for
// the current user; none when neither gives one.
std::optional<std::string> user_home_dir();

// "~" and "~/..." become the home folder (joined with the rest, its leading "/" dropped); any
// other text, and every text when there is no home folder, comes back unchanged.
std::string expand_tilde(std::string_view text);

// Whether the path starts at the root. A relative path would name a place relative to whatever
// folder the process happens to run in, which no caller of the program can see or choose.
inline bool is_absolute_path(std::string_view path) { return !path.empty() && path.front() == '/'; }

// The canonical form of a path that may not exist yet: the deepest ancestor that resolves, made
// canonical, with the missing components appended; the path as passed in when none resolves.
std::string normalize_path(std::string_view path);

// As normalize_path, but where that would give the path unchanged this fails (invalid input,
// "ungültiger Zielpfad: <path>"); a path holding a NUL byte fails as invalid input.
Result<std::string> normalize_target_path(std::string_view path);

// Whole seconds since the Unix epoch; 0 before the epoch or when the nanoseconds are not
// in [0, 1e9).
std::uint64_t system_time_to_unix_secs(const timespec& time);

// Whole-name match on Unicode scalar values, case significant: "*" any run, "?" one character.
// Bytes that are not well-formed UTF-8 count as one character each.
bool wildcard_match(std::string_view pattern, std::string_view name);

// The process id in one of the program's own in-progress temporary names, exactly as the
// program forms them: the sibling of a file being copied, packed or unpacked,
// ".<name>.tandemix-<pid>-<n>.inprogress" (the name part cut short where the whole would pass
// the file system's name limit), and an SFTP transfer, "<name>.tandemix-sftp-<pid>-<n>.inprogress"
// (the name may be hidden itself). Numbers are plain decimals, the pid non-zero and 32-bit. None
// for any other name: a user's "report.inprogress" is a file like any other.
std::optional<std::uint32_t> internal_temp_pid(std::string_view name);

// Whether internal_temp_pid finds a process id in the name.
bool is_internal_temp_name(std::string_view name);

// Seconds since the Unix epoch (UTC, negative before 1970, fraction dropped) of an RFC 3339
// date and time with its offset; 0 when absent or unreadable.
std::int64_t parse_rfc3339_secs(std::optional<std::string_view> text);

}  // namespace tandemix
