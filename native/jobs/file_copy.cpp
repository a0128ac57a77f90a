#include "jobs/file_copy.h"

#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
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
// The longest file name the local file systems take, in bytes.
constexpr std::size_t kNameMax = NAME_MAX;

// One counter for the whole process, so that concurrent runs never form the same name.
std::atomic<std::uint64_t> g_temp_counter{0};

bool name_taken(const Status& status) { return !status.ok() && status.error().code == EEXIST; }

// Puts the complete sibling in dst's place: beside nothing (a name taken meanwhile keeps what
// is there and fails as already existing), or over the old file.
Status move_into_place(const std::string& temp, const std::string& dst, bool destination_existed) {
  if (!destination_existed) {
    Status placed = rename_no_replace(temp, dst);
    if (placed.ok()) return placed;
    file_calls().unlink(temp.c_str());
    IoError error = placed.error();
    error.path = dst;
    return error;
  }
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

// Copies beside dst under a free temporary name and renames that into place only once it is
// complete, so that a crash never leaves a partial file under dst's name.
Status copy_through_sibling(CopyContext& context, const std::string& src, const std::string& dst,
                            bool destination_existed, FileProgressState* progress) {
  const auto split = split_last_component(dst);
  if (!split) return IoError::own(IoErrorKind::InvalidInput, "ungültiger Zielpfad: " + dst, dst);
  const std::string name(split->name);
  if (name.empty()) return IoError::own(IoErrorKind::InvalidInput, "ungültiger Zieldateiname: " + dst, dst);
  const std::string parent(split->parent);
  // A new file is best written unnamed and linked when complete: one change of the folder
  // instead of two, which in a folder of many thousands of names is most of a small file's cost.
  if (!destination_existed && !context.webdav_target) {
    if (std::optional<Status> done = copy_file_local_unnamed(src, dst, context.cancel, progress)) {
      if (done->ok() && context.unsynced_files) context.unsynced_files->push_back(dst);
      return *done;
    }
  }
  // The copy creates its file exclusively: a taken name fails at once, and the next is tried.
  for (int i = 0; i < kTempCandidates; ++i) {
    const std::string temp = temp_sibling_name(parent, name, g_temp_counter.fetch_add(1));
    Status copied = copy_file_data(context, src, temp, progress);
    if (name_taken(copied)) continue;
    if (!copied.ok()) return copied;  // the copy leaves nothing of its own behind
    Status placed = move_into_place(temp, dst, destination_existed);
    if (placed.ok() && context.unsynced_files) context.unsynced_files->push_back(dst);
    return placed;
  }
  return IoError::own(IoErrorKind::AlreadyExists, "keine freie temporäre Zieldatei gefunden", dst);
}

}  // namespace

std::string temp_sibling_name(const std::string& parent, const std::string& name, std::uint64_t n) {
  const std::string marker = ".tandemix-" + std::to_string(getpid()) + "-" + std::to_string(n) + ".inprogress";
  // Within the name limit: the name part gives way, the marker, pid and counter stay whole.
  const std::size_t room = kNameMax - 1 - marker.size();
  const std::string temp = "." + std::string(name_prefix(name, room)) + marker;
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
  Status result = context.webdav_target
                      ? copy_file_data(context, src, dst, progress.get())
                      : copy_through_sibling(context, src, dst, destination_existed, progress.get());
  // The item event after a file that showed file events is always sent, so that the bar leaves
  // the file's bytes at once; after a quick file the 125 ms rule holds, or a folder of small files
  // would send one event per file.
  if (stop_file_progress(progress)) context.last_reported_done = std::numeric_limits<std::uint64_t>::max();
  return result;
}

}  // namespace tandemix
