#pragma once
// Test and benchmark helper: registers a server drive of the program's own on a plain folder, as
// a mount would, so that copies and comparisons talk to the server without a mount. Include as
// "../../tests/support/drive_record.h".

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

}  // namespace tandemix::test_support
