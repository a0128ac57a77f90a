/*
 * Answers the one-way and the two-way preview command by running a comparison and returning its
 * entries as JSON text. Each command only packs its arguments into a callable; run_preview calls
 * it once the run is registered and its cancel flag lies where check_sync_cancel looks.
 */
#include "jobs/sync_preview_commands.h"

#include <functional>
#include <string>
#include <vector>

#include "core/job_manager.h"
#include "jobs/compare_trees.h"
#include "jobs/compare_two_way.h"
#include "jobs/sync_cancel.h"

namespace tandemix {
namespace {

using Comparison = std::function<Result<std::vector<SyncPreviewEntry>>()>;

// Runs the comparison on this (blocking-pool) thread, registered under the preview's id and
// with its flag in this thread's slot for exactly as long as it runs.
CommandResult run_preview(const CommandArgs& args, const CommandContext& context, const Comparison& compare) {
  const std::string id = args.text("previewId");
  if (id.empty()) return CommandError{"Ungültige Vorschaukennung"};
  RegisteredRun run(context.get<JobManager>(), id);
  // Declared after run, so the slot gets its former content back before the registration ends,
  // also when the comparison throws.
  SyncCancelSlot slot(run.flag());
  const auto entries = compare();
  if (!entries) return CommandError{entries.error().text()};
  return CommandResult::serialized(preview_json_text(entries.value()));
}

}  // namespace

CommandResult sync_preview_command(const CommandArgs& args, const CommandContext& context) {
  // Capturing by reference works because run_preview calls the lambda before it returns. The
  // arguments are read only after the preview id was accepted.
  return run_preview(args, context, [&] {
    CompareOptions options;
    options.source = args.text("src");
    options.target = args.text("dst");
    options.delete_extra = args.boolean("deleteExtra");
    options.ignore_patterns = args.text_list("ignorePatterns");
    options.verify_checksums = args.boolean("verifyChecksums");
    options.size_limit = args.optional_u64("maxFileSize");
    return compare_trees(options);
  });
}

CommandResult sync_two_way_preview_command(const CommandArgs& args, const CommandContext& context) {
  return run_preview(args, context, [&] {
    return compare_two_way(args.text("left"), args.text("right"), args.text_list("ignorePatterns"),
                           args.boolean("verifyChecksums"), args.optional_u64("maxFileSize"));
  });
}

}  // namespace tandemix
