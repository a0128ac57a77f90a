/*
 * Sets up, mounts, unmounts and deletes loop devices by calling the UDisks2 service on the system
 * bus. Every public function opens its own connection and drops it on return, so no state is kept
 * between calls; the device path is what links one step to the next. A caller sets up the image,
 * mounts the returned device, and later unmounts and deletes it. Device paths are turned into
 * UDisks2 object paths and back by their last part, and D-Bus errors become IoError values in one
 * place.
 */
#include "platform/udisks_loop.h"

#include <fcntl.h>
#include <unistd.h>

#include <gio/gio.h>
#include <gio/gunixfdlist.h>

#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace tandemix {
namespace {

constexpr const char* kService = "org.freedesktop.UDisks2";
constexpr const char* kRoot = "/org/freedesktop/UDisks2";
constexpr const char* kManager = "/org/freedesktop/UDisks2/Manager";
constexpr std::string_view kBlockPrefix = "/org/freedesktop/UDisks2/block_devices/";
constexpr const char* kFilesystem = "org.freedesktop.UDisks2.Filesystem";
// polkit may ask the user for a password: the call waits as long as that takes.
constexpr int kCallTimeoutMs = 5 * 60 * 1000;

// Releases any GObject, so it serves both the bus connection and the descriptor list.
struct Unref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using Bus = std::unique_ptr<GDBusConnection, Unref>;
struct VariantUnref {
  void operator()(GVariant* v) const { g_variant_unref(v); }
};
using Variant = std::unique_ptr<GVariant, VariantUnref>;

// Takes ownership of the error and frees it. The remote name has to be read before the strip call,
// which removes it from the message. The name is compared as a prefix, so the longer NotAuthorized
// variants, such as a dismissed password dialog, also count as permission denied.
IoError failure(GError* error) {
  const bool refused = g_dbus_error_is_remote_error(error) &&
                       std::string_view(g_dbus_error_get_remote_error(error) ?: "")
                               .rfind("org.freedesktop.UDisks2.Error.NotAuthorized", 0) == 0;
  if (g_dbus_error_is_remote_error(error)) g_dbus_error_strip_remote_error(error);
  IoError e = IoError::own(refused ? IoErrorKind::PermissionDenied : IoErrorKind::Other,
                           std::string("udisks: ") + error->message);
  g_error_free(error);
  return e;
}

// A connection of our own, so a changed bus address counts and no other user of the shared
// connection is disturbed.
Result<Bus> open_bus() {
  GError* error = nullptr;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
  if (!address) return failure(error);
  // An address opened directly needs the message bus flag, which makes GIO do the Hello handshake;
  // without it the bus would not accept the calls that follow.
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  g_free(address);
  if (!bus) return failure(error);
  return Bus(bus);
}

// Makes one blocking call to the UDisks2 service. A floating args value is consumed by the call,
// so callers pass a fresh one and do not free it. A reply of another type than reply_type comes
// back as an error, so callers can unpack with the matching format.
Result<Variant> call(GDBusConnection* bus, const std::string& path, const char* interface, const char* method,
                     GVariant* args, const char* reply_type) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(bus, kService, path.c_str(), interface, method, args,
                                                G_VARIANT_TYPE(reply_type), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs,
                                                nullptr, &error);
  if (!reply) return failure(error);
  return Variant(reply);
}

// A null builder stands for an empty array here, which gives the empty options dictionary these
// methods expect.
GVariant* no_options() { return g_variant_new("(a{sv})", nullptr); }

// Maps /dev/loop0 to /org/freedesktop/UDisks2/block_devices/loop0; device_of goes the other way.
std::string object_of(const std::string& device) {
  return std::string(kBlockPrefix) + device.substr(device.rfind('/') + 1);
}

std::string device_of(std::string_view object) { return "/dev/" + std::string(object.substr(object.rfind('/') + 1)); }

// The object, else the first of its partitions, that carries a file system.
std::optional<std::string> filesystem_object(GDBusConnection* bus, const std::string& loop_object) {
  Result<Variant> objects =
      call(bus, kRoot, "org.freedesktop.DBus.ObjectManager", "GetManagedObjects", nullptr, "(a{oa{sa{sv}}})");
  // A failed listing looks the same as no file system, so the waiting caller simply tries again
  // until its deadline.
  if (!objects) return std::nullopt;
  std::optional<std::string> partition;
  GVariantIter* iter = nullptr;
  g_variant_get(objects.value().get(), "(a{oa{sa{sv}}})", &iter);
  const gchar* path = nullptr;
  GVariant* interfaces = nullptr;
  // The path is borrowed from the reply, but the interfaces are a new reference in each round, so
  // every way out of the loop body must release them.
  while (g_variant_iter_next(iter, "{&o@a{sa{sv}}}", &path, &interfaces)) {
    const bool has_filesystem = Variant(g_variant_lookup_value(interfaces, kFilesystem, nullptr)) != nullptr;
    if (has_filesystem && loop_object == path) {
      g_variant_unref(interfaces);
      g_variant_iter_free(iter);
      return loop_object;
    }
    // A partition is only remembered and the search goes on, because the loop object itself may
    // come later and takes precedence. Its Table property names the object it belongs to, which
    // keeps out partitions of other disks.
    if (has_filesystem && !partition) {
      Variant part(g_variant_lookup_value(interfaces, "org.freedesktop.UDisks2.Partition", nullptr));
      const gchar* table = nullptr;
      if (part && g_variant_lookup(part.get(), "Table", "&o", &table) && loop_object == table) partition = path;
    }
    g_variant_unref(interfaces);
  }
  g_variant_iter_free(iter);
  return partition;
}

}  // namespace

bool udisks_reachable() {
  Result<Bus> bus = open_bus();
  if (!bus) return false;
  GError* error = nullptr;
  // These questions go to the bus daemon itself and involve no password, so five seconds are
  // enough in place of the long timeout.
  Variant owned(g_dbus_connection_call_sync(bus.value().get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                            "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", kService),
                                            G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error));
  if (!owned) {
    g_error_free(error);
    return false;
  }
  gboolean has_owner = FALSE;
  g_variant_get(owned.get(), "(b)", &has_owner);
  if (has_owner) return true;
  // A service that is not running still counts as reachable if the bus can start it on demand.
  Variant names(g_dbus_connection_call_sync(bus.value().get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                            "org.freedesktop.DBus", "ListActivatableNames", nullptr,
                                            G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error));
  if (!names) {
    g_error_free(error);
    return false;
  }
  GVariantIter* iter = nullptr;
  g_variant_get(names.get(), "(as)", &iter);
  const gchar* name = nullptr;
  bool found = false;
  while (g_variant_iter_next(iter, "&s", &name)) found = found || std::string_view(name) == kService;
  g_variant_iter_free(iter);
  return found;
}

Result<std::string> udisks_loop_setup(const std::string& image) {
  Result<Bus> bus = open_bus();
  if (!bus) return bus.error();
  const int fd = open(image.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return IoError::from_errno(errno, image);
  // The list owns the descriptor from here on and closes it when released, so there is no close in
  // this function.
  std::unique_ptr<GUnixFDList, Unref> fds(g_unix_fd_list_new_from_array(&fd, 1));  // takes the file
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&options, "{sv}", "read-only", g_variant_new_boolean(TRUE));
  GError* error = nullptr;
  Variant reply(g_dbus_connection_call_with_unix_fd_list_sync(
      bus.value().get(), kService, kManager, "org.freedesktop.UDisks2.Manager", "LoopSetup",
      g_variant_new("(ha{sv})", 0, &options), G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs,
      fds.get(), nullptr, nullptr, &error));
  if (!reply) return failure(error);
  const gchar* object = nullptr;
  g_variant_get(reply.get(), "(&o)", &object);
  return device_of(object);
}

Result<std::string> udisks_mount_loop(const std::string& loop_device, std::chrono::milliseconds wait) {
  Result<Bus> bus = open_bus();
  if (!bus) return bus.error();
  // udisks learns of a file system only after the kernel's device events were probed.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  std::optional<std::string> object;
  // The look comes before the deadline check, so even a wait of zero gets one attempt. After that
  // it asks again every 100 milliseconds.
  while (!(object = filesystem_object(bus.value().get(), object_of(loop_device)))) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return IoError::own(IoErrorKind::NotFound, "udisks: kein Dateisystem auf " + loop_device);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // The object may be a partition and not the loop device itself, so the mount goes to whatever
  // the search found.
  Result<Variant> mounted = call(bus.value().get(), *object, kFilesystem, "Mount", no_options(), "(s)");
  if (!mounted) return mounted.error();
  const gchar* point = nullptr;
  g_variant_get(mounted.value().get(), "(&s)", &point);
  return std::string(point);
}

// Addresses exactly the given device without searching its partitions: if a partition was mounted,
// its own device path has to be passed.
Status udisks_unmount(const std::string& device) {
  Result<Bus> bus = open_bus();
  if (!bus) return bus.error();
  Result<Variant> done = call(bus.value().get(), object_of(device), kFilesystem, "Unmount", no_options(), "()");
  if (!done) return done.error();
  return ok_status();
}

Status udisks_delete_loop(const std::string& loop_device) {
  Result<Bus> bus = open_bus();
  if (!bus) return bus.error();
  // The Delete method belongs to the loop interface, so this needs the loop device and not one of
  // its partitions.
  Result<Variant> done =
      call(bus.value().get(), object_of(loop_device), "org.freedesktop.UDisks2.Loop", "Delete", no_options(), "()");
  if (!done) return done.error();
  return ok_status();
}

}  // namespace tandemix
