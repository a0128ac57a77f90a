#pragma once
// Small classifications of one listed entry: its extension, its kind texts and its mode letters.

#include <cstdint>
#include <string>
#include <string_view>

namespace tandemix {

// The text after the last "." of the name (a leading dot does not count), ASCII letters
// lower-cased; empty when there is none, the name ends in ".", or the extension is not UTF-8.
std::string ext(std::string_view name);

// "dir", "text", "image", "binary" or "other" for an extension as written and the folder flag.
std::string preview_kind(std::string_view extension, bool is_dir);

// The German kind text of a local entry, from its lower-cased extension and type flags.
std::string kind_text(std::string_view extension, bool is_dir, bool is_symlink);

// Nine letters rwxrwxrwx with "-" for cleared bits; set-id and sticky bits are not shown.
std::string format_mode_string(uint32_t mode);

}  // namespace tandemix
