#pragma once
// The small records a token folder keeps beside its staged items, so that whoever finalizes
// them later (also the expiry clean-up after a crash) knows where each item was and whether
// its volume was found without a Trash when it was staged. Record names never take the form
// "<position>-<name>" of a staged item.

#include <optional>
#include <string>
#include <string_view>

#include "platform/io_error.h"

namespace tandemix {

// Whether a name in a token folder is one of these records rather than a staged item.
bool is_undo_record_name(std::string_view name);

// Writes "<position>.origin" beside the staged item "<position>-<name>" with its original path.
Status write_origin_record(const std::string& staged, const std::string& original);
// The original path recorded for the staged item; none when there is no complete record.
std::optional<std::string> read_origin_record(const std::string& staged);
void remove_origin_record(const std::string& staged);

// Notes in the token folder that its volume takes no Trash: its items are deleted for good
// when their undo time ends.
Status record_no_trash(const std::string& token_folder);
bool no_trash_recorded(const std::string& token_folder);

// Removes the records whose items are gone, and the no-Trash note once no item is left.
void remove_leftover_records(const std::string& token_folder);

}  // namespace tandemix
