/*
 * Builds the events of a transfer from the context's counters and hands them to its sink; without
 * a sink the counting still takes place. A finished file goes through the percentage event, so
 * both kinds look alike to the receiver.
 */
#include "jobs/route_progress.h"

#include "core/path_functions.h"
#include "core/path_text.h"
#include "platform/text.h"

namespace tandemix {

bool is_temporary_source(const std::string& source) {
  const auto split = split_last_component(source);
  if (!split) return false;
  return is_valid_utf8(split->name) && is_internal_temp_name(split->name);
}

void send_transfer_start(CopyContext& context, std::string_view current) {
  JobProgress event = progress_event(context, current);
  event.indeterminate = true;
  if (context.sink) context.sink(event);
}

void send_transfer_percent(CopyContext& context, std::uint8_t percent, std::string_view current) {
  JobProgress event = progress_event(context, current);
  event.transfer_percent = percent;
  if (context.sink) context.sink(event);
}

void send_transfer_file_done(CopyContext& context, std::uint8_t last_percent, std::string_view file) {
  // Raised before the event is built, so the event already includes this file.
  ++context.files_done;
  send_transfer_percent(context, last_percent, file);
}

}  // namespace tandemix
