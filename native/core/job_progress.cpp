#include "core/job_progress.h"

#include "platform/json_write.h"
#include "core/invocation.h"

namespace tandemix {

JobProgress JobProgress::final_event(std::string job_id, bool cancelled,
                                     std::optional<std::string> error) {
  JobProgress progress;
  progress.job_id = std::move(job_id);
  progress.finished = true;
  progress.cancelled = cancelled;
  progress.error = std::move(error);
  return progress;
}

nlohmann::ordered_json to_json(const FileProgress& progress) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  if (progress.bytes_done) out["bytesDone"] = *progress.bytes_done;
  out["bytesTotal"] = progress.bytes_total;
  out["elapsedMs"] = progress.elapsed_ms;
  return out;
}

// Paths come from the file system and may hold any bytes: they stay bytes here, and json_text
// writes what is not UTF-8 as escapes that the page reads as the same path.
nlohmann::ordered_json to_json(const JobProgress& progress) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["jobId"] = progress.job_id;
  out["done"] = progress.done;
  out["total"] = progress.total;
  out["filesDone"] = progress.files_done;
  if (progress.transfer_percent) out["transferPercent"] = *progress.transfer_percent;
  out["indeterminate"] = progress.indeterminate;
  if (progress.file_progress) out["fileProgress"] = to_json(*progress.file_progress);
  out["current"] = progress.current;
  out["finished"] = progress.finished;
  out["cancelled"] = progress.cancelled;
  out["error"] = progress.error ? nlohmann::ordered_json(*progress.error) : nlohmann::ordered_json(nullptr);
  return out;
}

void emit_job_progress(AppHandle& app, const JobProgress& progress) {
  // Serialised once, in the record's key order, for every window.
  app.emit_serialized("job-progress", json_text(to_json(progress)));
}

ProgressSink job_progress_sink(AppHandle& app) {
  return [&app](const JobProgress& progress) { emit_job_progress(app, progress); };
}

}  // namespace tandemix
