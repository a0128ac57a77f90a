#pragma once
// What the routes that copy through an outside program share: the source names they leave out,
// and the events of a transfer (its start, its percentage, a finished file).

#include <cstdint>
#include <string>
#include <string_view>

#include "jobs/copy_context.h"

namespace tandemix {

// Whether the source's last name is valid UTF-8 and one of the program's temporary names.
bool is_temporary_source(const std::string& source);

// The counters, `indeterminate` true, `current` the label, no percentage.
void send_transfer_start(CopyContext& context, std::string_view current);

// The counters with `transferPercent` and `current`, `indeterminate` false.
void send_transfer_percent(CopyContext& context, std::uint8_t percent, std::string_view current);

// One more file done (`filesDone` plus one), shown as `current` with the last percentage.
void send_transfer_file_done(CopyContext& context, std::uint8_t last_percent, std::string_view file);

}  // namespace tandemix
