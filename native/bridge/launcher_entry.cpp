/*
 * Turns a badge label into a progress value and broadcasts it on the session bus.
 * launcher_progress does the parsing without touching the bus, and send_launcher_entry wraps its
 * result in the signal. A label that is no valid fraction still counts as a running job, shown at
 * 0.
 */
#include "bridge/launcher_entry.h"

#include <gio/gio.h>

#include <charconv>
#include <cstdint>
#include <string_view>

namespace tandemix::bridge {

namespace {

// The whole text must be one number: from_chars skips no spaces, takes no sign for an unsigned
// value and reports overflow, so "3 ", "-1" and "99999999999999999999" give nothing.
std::optional<std::uint64_t> decimal(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

}  // namespace

LauncherProgress launcher_progress(const std::optional<std::string>& badge) {
  if (!badge) return {};
  LauncherProgress shown{true, 0.0};
  const std::string_view label = *badge;
  const std::size_t slash = label.find('/');
  if (slash == std::string_view::npos) return shown;
  // Split at the first slash only: "3/4/5" gives "3" and "4/5", and the second part is refused.
  const auto done = decimal(label.substr(0, slash)), total = decimal(label.substr(slash + 1));
  if (!done || !total || *total == 0) return shown;
  // Comparing the integers first caps the result: 3/4 gives 0.75, 7/4 gives 1.
  shown.progress = *done >= *total ? 1.0 : static_cast<double>(*done) / static_cast<double>(*total);
  return shown;
}

void send_launcher_entry(const std::optional<std::string>& badge) {
  GApplication* application = g_application_get_default();
  if (!application) return;
  GDBusConnection* bus = g_application_get_dbus_connection(application);
  const char* id = g_application_get_application_id(application);
  const char* object_path = g_application_get_dbus_object_path(application);
  if (!bus || !id || !object_path) return;
  const LauncherProgress shown = launcher_progress(badge);
  const std::string app_uri = std::string("application://") + id + ".desktop";
  const std::string path = std::string(object_path) + "/LauncherEntry";
  GVariantBuilder properties;
  // g_variant_new below consumes the builder, and the emit call takes the floating variant, so
  // neither is released here.
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&properties, "{sv}", "progress", g_variant_new_double(shown.progress));
  g_variant_builder_add(&properties, "{sv}", "progress-visible", g_variant_new_boolean(shown.visible));
  // A dock that is not there is no failure: the signal simply has no listener.
  g_dbus_connection_emit_signal(bus, nullptr, path.c_str(), "com.canonical.Unity.LauncherEntry", "Update",
                                g_variant_new("(sa{sv})", app_uri.c_str(), &properties), nullptr);
}

}  // namespace tandemix::bridge
