#pragma once
// Generic passwords in the desktop's secret service (the counterpart of the keychain's generic
// passwords): one item per service and account, its value kept as bytes.

#include <optional>
#include <string>
#include <string_view>

#include "platform/io_error.h"

namespace tandemix {

// The bytes of the item; none when there is no such item or the service cannot answer (no
// session bus, a locked collection, a refused access): reading never reports an error.
std::optional<std::string> find_secret(std::string_view service, std::string_view account);

// Adds the item, or replaces the value of the existing one. Fails with the service's own
// message ("error code N" when it gives none).
Status store_secret(std::string_view service, std::string_view account, std::string_view bytes);

// Deletes the item; a missing item counts as deleted. Fails with the service's own message.
Status delete_secret(std::string_view service, std::string_view account);

}  // namespace tandemix
