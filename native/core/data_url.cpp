/*
 * Builds a PNG's data URL by prefixing its Base64 text.
 */
#include "core/data_url.h"

#include "platform/base64.h"

namespace tandemix {

std::string png_data_url(std::string_view png) { return "data:image/png;base64," + base64_encode(png); }

}  // namespace tandemix
