#include "volumes/object_delete.h"

#include "remote/object_storage_lookup.h"

namespace tandemix::volumes {
namespace {

// "s3://<id>" or "swift://<id>" by the profile's protocol.
std::string expected_descriptor(const nlohmann::json& profile) {
  const auto protocol = profile.find("protocol");
  const auto id = profile.find("id");
  const std::string scheme =
      protocol != profile.end() && protocol->is_string() && protocol->get<std::string>() == "swift" ? "swift" : "s3";
  return scheme + "://" + (id != profile.end() && id->is_string() ? id->get<std::string>() : std::string());
}

}  // namespace

std::optional<std::string> delete_object_storage_paths(const nlohmann::json& profile, const std::string& mount_path,
                                                       const std::vector<std::string>& paths,
                                                       const std::vector<std::string>& folder_paths,
                                                       const CancelFlag& cancel) {
  (void)mount_path;
  (void)folder_paths;
  if (paths.empty() || cancel.is_cancelled()) return std::nullopt;
  const std::string expected = expected_descriptor(profile);
  for (const std::string& path : paths) {
    const std::optional<remote::ObjectStorageMount> drive = remote::find_object_storage_mount(path);
    if (!drive || drive->descriptor != expected) return std::string("err.remote.notOurs");
  }
  // The storage runner is not part of this build yet: nothing is deleted.
  return remote::runner_missing().text();
}

}  // namespace tandemix::volumes
