#pragma once
// Copy jobs wholly into or out of one object-storage drive: one `rclone copyto` per item straight
// against the storage, each checked afterwards and logged in "object-storage-copy.log".

#include <optional>
#include <string>

#include "jobs/copy_routes.h"
#include "platform/io_error.h"
#include "remote/mount_registry.h"

namespace tandemix {

// The copy engine's handler for such a job: the items in order, the first failure ending the run.
RouteResult run_object_storage_job(const CopyJob& job, const ObjectStorageTransferRequest& request,
                                   CopyContext& context);

// The registered, canonical folder of the S3 drive with this descriptor; call with the lock held.
std::optional<std::string> find_registered_s3_mount(remote::MountRegistryLock& registry,
                                                    const std::string& descriptor);

// Whether the copy arrived: the downloaded file has the object's size, the uploaded object the
// file's (folders are not compared). The error text otherwise.
Status verify_object_copy(bool download, const std::string& object_path, const std::string& local_path);

// Removes an entry of the transfer cache ("object-transfer-cache" in the remote-support folder),
// a folder with its contents; anything outside the cache is left alone. Never fails.
void remove_transfer_cache_entry(const std::string& path);

}  // namespace tandemix
