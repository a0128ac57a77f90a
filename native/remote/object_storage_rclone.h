#pragma once
// Running rclone for an object-storage profile, and the error texts made from its output. The
// secret travels in the child's environment only and is masked in every text built here.

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

#include "platform/child_process.h"
#include "platform/io_error.h"
#include "remote/object_storage_profile.h"

namespace tandemix::remote {

// A request to run `rclone` with the arguments and the profile's backend settings (secret
// included), standard input empty, both outputs collected.
ChildRequest object_storage_rclone_request(const std::string& rclone, const ObjectStorageProfile& profile,
                                           const std::string& secret, std::vector<std::string> args);

// Runs rclone with the profile's settings to its end (no deadline; callers pass rclone's own
// time-out flags) and answers its status and output. Fails with "err.remote.rcloneMissing", or
// "Objekt-Speicher-Befehl konnte nicht gestartet werden" when it cannot be started.
Result<ChildOutcome> run_object_storage_rclone(const ObjectStorageProfile& profile, const std::string& secret,
                                               std::vector<std::string> args);

// "Objekt-Speicher-Anfrage fehlgeschlagen: <first non-blank line, at most 600 characters>", the
// secret shown as "[geschützt]"; without a colon when there is no such line.
std::string object_storage_failure_message(std::string_view standard_error, const std::string& secret);

// "Objekt-Speicher-Kopie fehlgeschlagen: <every non-blank line joined by a blank, at most 1500
// characters>", the secret masked; without a colon when nothing remains.
std::string object_storage_copy_failure_message(std::string_view standard_error, const std::string& secret);

// The copy message turned into the delete's: "Objekt-Speicher-Kopie" -> "Objekt-Speicher-Löschen".
std::string copy_text_to_delete_text(std::string text);

}  // namespace tandemix::remote
