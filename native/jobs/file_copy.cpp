#include "jobs/file_copy.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "core/file_functions.h"
#include "core/path_text.h"
#include "jobs/copy_context.h"
#include "jobs/copy_routes.h"
#include "jobs/file_calls.h"
#include "jobs/file_data.h"
#include "jobs/progress_thread.h"
#include "platform/text.h"

namespace tandemix {

namespace {

constexpr int kTempCandidates = 1000;

// One counter for the whole process, so that concurrent runs never form the same name.
std::atomic<std::uint64_t> g_temp_counter{0};

bool is_valid_utf8(std::string_view text) { return lossy_utf8(text) == text; }

// Copies beside dst under a free temporary name and renames that over dst.
Status replace_through_sibling(CopyContext& context, const std::string& src, const std::string& dst,
                               FileProgressState* progress) {
  const auto split = split_last_component(dst);
  if (!split) return IoError::own(IoErrorKind::InvalidInput, "ungültiger Zielpfad: " + dst, dst);
  const std::string name(split->name);
  if (name.empty() || !is_valid_utf8(name)) {
    return IoError::own(IoErrorKind::InvalidInput, "ungültiger Zieldateiname: " + dst, dst);
  }
  const std::string parent(split->parent);
  std::string temp;
  for (int i = 0; i < kTempCandidates && temp.empty(); ++i) {
    std::string candidate = temp_sibling_name(parent, name, g_temp_counter.fetch_add(1));
    if (!exists_no_follow(candidate)) temp = std::move(candidate);
  }
  if (temp.empty()) {
    return IoError::own(IoErrorKind::AlreadyExists, "keine freie temporäre Zieldatei gefunden", dst);
  }
  Status copied = copy_file_data(context, src, temp, progress);
  if (!copied.ok()) return copied;  // the copy leaves nothing of its own behind
  if (std::rename(temp.c_str(), dst.c_str()) == 0) return ok_status();
  const IoError rename_error = IoError::from_errno(errno, dst);
  // Something that a file cannot be renamed over (a folder): it goes, then the file takes its place.
  Status removed = remove_path(dst);
  if (!removed.ok()) {
    file_calls().unlink(temp.c_str());
    return IoError::own(removed.error().kind,
                        "Ziel konnte nach dem Upload nicht ersetzt werden (" + rename_error.text() +
                            "; " + removed.error().text() + ")",
                        dst);
  }
  if (std::rename(temp.c_str(), dst.c_str()) == 0) return ok_status();
  const IoError second = IoError::from_errno(errno, dst);
  file_calls().unlink(temp.c_str());
  return second;
}

}  // namespace

std::string temp_sibling_name(const std::string& parent, const std::string& name, std::uint64_t n) {
  const std::string temp = "." + name + ".tandemix-" + std::to_string(getpid()) + "-" +
                           std::to_string(n) + ".inprogress";
  return parent.empty() ? temp : join_path(parent, temp);
}

std::uint64_t next_temp_sibling_counter() { return g_temp_counter.fetch_add(1); }

std::uint64_t peek_temp_sibling_counter() { return g_temp_counter.load(); }

Status copy_file_data(CopyContext& context, const std::string& src, const std::string& dst,
                      FileProgressState* progress) {
  if (has_nul_byte(src) || has_nul_byte(dst)) return nul_byte_error();
  if (context.webdav_target) {
    if (!context.routes.webdav_upload) {
      return IoError::own(IoErrorKind::Other, route_unavailable_text(dst));
    }
    return context.routes.webdav_upload(src, dst, context);
  }
  return copy_file_local(src, dst, context.cancel, progress);
}

Status copy_file_into_place(CopyContext& context, const std::string& src, const std::string& dst,
                            bool destination_existed) {
  const FileProgressHandle progress = start_file_progress(context, src, !context.on_webdav());
  Status result = (context.webdav_target || !destination_existed)
                      ? copy_file_data(context, src, dst, progress.get())
                      : replace_through_sibling(context, src, dst, progress.get());
  stop_file_progress(progress);
  // The item event after a file with file events is always sent.
  context.last_reported_done = std::numeric_limits<std::uint64_t>::max();
  return result;
}

}  // namespace tandemix
