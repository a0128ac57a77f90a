#pragma once
// Readers of the records that commands receive from the page. Each checks one value and answers
// the problem found, or none. Until a record's owner writes its full reader (keys inside the
// record, enum values), its reader checks only that the value is an object; the owner replaces
// the function body here, or points the table's row at a reader of its own.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace tandemix::records {

std::optional<std::string> read_job_item(const nlohmann::json& value);
std::optional<std::string> read_object_storage_transfer_request(const nlohmann::json& value);
std::optional<std::string> read_favorite(const nlohmann::json& value);
std::optional<std::string> read_undo_delete_item(const nlohmann::json& value);

}  // namespace tandemix::records
