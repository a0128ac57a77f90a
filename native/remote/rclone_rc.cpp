#include "remote/rclone_rc.h"


#include <algorithm>
#include <optional>
#include <thread>

#include <nlohmann/json.hpp>

#include "core/path_text.h"
#include "core/path_components.h"
#include "remote/rclone_env.h"
#include "platform/folder_reader.h"

namespace tandemix::remote {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kPollInterval = std::chrono::milliseconds(200);
// One question to the remote control; a mount that hangs must not hold its caller forever.
constexpr auto kQuestionLimit = std::chrono::seconds(10);

// `rclone rc` against the mount, its login in the environment only.
std::optional<ChildOutcome> ask(const RcControl& rc, std::vector<std::string> args) {
  Result<std::string> rclone = find_rclone_binary();
  if (!rclone) return std::nullopt;
  args.insert(args.begin(), {"rc", "--url", rc.url});
  ChildRequest request = rclone_request(rclone.value(), std::move(args), {{"RCLONE_USER", rc.user}, {"RCLONE_PASS", rc.pass}});
  request.timeout = kQuestionLimit;
  Result<ChildOutcome> outcome = run_child(std::move(request));
  if (!outcome) return std::nullopt;
  return std::move(outcome.value());
}

std::optional<UploadState> read_stats(const ChildOutcome& outcome) {
  if (!outcome.succeeded()) return std::nullopt;
  try {
    const nlohmann::json stats = nlohmann::json::parse(outcome.out);
    const nlohmann::json& cache = stats.at("diskCache");
    return UploadState{cache.at("uploadsQueued").get<std::uint64_t>(),
                       cache.at("uploadsInProgress").get<std::uint64_t>()};
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

void list_to_end(const std::string& folder) { (void)read_folder(folder); }

}  // namespace

void forget_rclone_vfs_dirs(const std::string& mount_path, const std::vector<std::string>& changed_paths) {
  if (changed_paths.empty()) return;
  std::optional<RcControl> rc;
  for (const MountRecord& r : copy_mount_records()) {
    if (path_equals(r.mount_path, mount_path)) {
      rc = r.rc;
      break;
    }
  }
  std::vector<std::string> folders;
  for (const std::string& path : changed_paths) {
    if (auto split = split_last_component(path); split && !split->parent.empty()) {
      folders.emplace_back(split->parent);
    }
  }
  const auto by_components = [](const std::string& a, const std::string& b) {
    return path_components(a) < path_components(b);
  };
  std::sort(folders.begin(), folders.end(), by_components);
  folders.erase(std::unique(folders.begin(), folders.end(),
                            [](const std::string& a, const std::string& b) { return path_equals(a, b); }),
                folders.end());
  for (const std::string& folder : folders) {
    if (rc) {
      std::vector<std::string> args = {"--no-output", "vfs/forget"};
      if (auto below = relative_path_below(folder, mount_path); below && !below->empty()) {
        args.push_back("dir=" + *below);
      }
      ask(*rc, std::move(args));  // the outcome does not matter: the listing below reads afresh
    }
    list_to_end(folder);
  }
}

UploadState wait_for_rclone_uploads(const RcControl& rc, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    const std::optional<ChildOutcome> answer = ask(rc, {"vfs/stats"});
    const std::optional<UploadState> state = answer ? read_stats(*answer) : std::nullopt;
    if (!state || state->done()) return {};
    if (Clock::now() + kPollInterval >= deadline) return *state;
    std::this_thread::sleep_for(kPollInterval);
  }
}

}  // namespace tandemix::remote
