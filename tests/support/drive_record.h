#pragma once
// Test and benchmark helper: registers a server drive of the program's own on a plain folder, as
// a mount would, so that copies and comparisons talk to the server without a mount. Include as
// "../../tests/support/drive_record.h".

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "remote/mount_registry.h"
#include "remote/remote_spec.h"

namespace tandemix::test_support {

// Adds the record after those already registered.
inline void register_drive_record(const std::string& folder, const remote::RemoteSpec& spec,
                                  std::optional<std::string> obscured_password, const std::string& label = "drive") {
  remote::MountRecord record;
  record.mount_path = folder;
  record.label = label;
  record.descriptor = remote::remote_descriptor(spec);
  record.spec = spec;
  record.obscured_password = std::move(obscured_password);
  remote::lock_mount_registry().records().push_back(std::move(record));
}

// Registers a drive of each kind on a folder it creates, with the fields the look-ups read: a
// server drive of `protocol`, else with `object` an object-storage drive (profile "p1"), else an
// NFS drive. Returns the folder.
inline std::string register_kind_record(const std::string& folder, std::optional<remote::RemoteProtocol> protocol,
                                        bool object = false) {
  remote::MountRecord r;
  r.mount_path = folder;
  std::filesystem::create_directories(folder);
  r.label = std::filesystem::path(folder).filename();
  if (protocol) {
    r.spec.emplace();
    r.spec->protocol = *protocol;
    r.spec->host = r.label;
    r.descriptor = remote::remote_descriptor(*r.spec);
  } else if (object) {
    r.object_storage.emplace();
    r.object_storage->id = "p1";
    r.home_path = folder;
    r.descriptor = "s3://p1";
  } else {
    r.descriptor = "nfs://h/export";
  }
  remote::lock_mount_registry().records().push_back(std::move(r));
  return folder;
}

}  // namespace tandemix::test_support
