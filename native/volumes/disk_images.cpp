#include "volumes/disk_images.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include "core/path_functions.h"
#include "core/path_text.h"
#include "platform/child_process.h"
#include "platform/text.h"
#include "platform/udisks_loop.h"
#include "remote/drive_folders.h"
#include "remote/drive_names.h"
#include "core/path_components.h"
#include "volumes/dmg_unpack.h"
#include "volumes/loop_devices.h"
#include "volumes/mount_table.h"
#include "volumes/webdav_text.h"

namespace tandemix::volumes {
namespace {

constexpr const char* kNotAnImage = "Die Datei ist kein Disk-Image";
constexpr const char* kUnknownFileSystem = "Das Dateisystem des Images kann dieses System nicht lesen";
constexpr const char* kNoLoopDevice = "Kein freies Loop-Gerät verfügbar";
constexpr const char* kNoPermission = "Keine Berechtigung, Disk-Images einzubinden";
constexpr const char* kNotAttached = "Image ist nicht gemountet";
constexpr const char* kStillAttached =
    "Das Loop-Gerät des Images wird noch von einem anderen Programm benutzt und wird frei, sobald es dieses schließt";
// How long a detached loop device may stay held by another program (udev probing it).
constexpr std::chrono::seconds kDetachWait{5};
// How long udisks may take to find the file system of a fresh loop device.
constexpr std::chrono::seconds kProbeWait{10};

IoError own_error(std::string text) { return IoError::own(IoErrorKind::Other, std::move(text)); }

std::string said(const ChildOutcome& outcome) {
  return std::string(trim_white_space(lossy_utf8(outcome.err.empty() ? outcome.out : outcome.err)));
}

// Runs a table program to its end; the start error as "<name>: …". Its messages come in
// English whatever the user's language, as they are matched below.
Result<ChildOutcome> run(Program program, std::vector<std::string> args) {
  Result<ChildRequest> request = request_for(program, std::move(args));
  if (!request) return own_error(std::string(program_name(program)) + ": " + request.error().text());
  request.value().env = {{"LC_ALL", "C"}};
  Result<ChildOutcome> outcome = run_child(std::move(request.value()));
  if (!outcome) return own_error(std::string(program_name(program)) + ": " + outcome.error().text());
  return outcome;
}

enum class Way { Udisks, Root };

Result<Way> way_here() {
  if (udisks_reachable()) return Way::Udisks;
  if (geteuid() == 0) return Way::Root;
  return IoError::own(IoErrorKind::PermissionDenied,
                      std::string(kNoPermission) + " (udisks ist nicht erreichbar, und nur root hat Loop-Geräte)");
}

IoError udisks_error(const IoError& error) {
  if (error.kind == IoErrorKind::PermissionDenied) return IoError::own(IoErrorKind::PermissionDenied, kNoPermission);
  if (error.kind == IoErrorKind::NotFound) return own_error(kUnknownFileSystem);
  return error;
}

// Whether the loop device holds the image itself or a raw copy unpacked from it.
bool holds(const LoopDevice& loop, const std::string& image) {
  return loop.backing_file == image || unpacked_from(loop.backing_file) == image;
}

std::vector<LoopDevice> devices_of(const std::string& image) {
  std::vector<LoopDevice> found;
  for (LoopDevice& loop : attached_loop_devices()) {
    if (holds(loop, image)) found.push_back(std::move(loop));
  }
  return found;
}

struct Mounted {
  std::string device;
  std::string point;
};

// The mounts of the loop device and its partitions, the device's own first.
std::vector<Mounted> mounts_of(const LoopDevice& loop) {
  std::vector<Mounted> found;
  const std::optional<std::vector<SystemMount>> mounts = read_system_mounts();
  if (!mounts) return found;
  std::vector<std::string> devices{loop.device};
  devices.insert(devices.end(), loop.partitions.begin(), loop.partitions.end());
  for (const std::string& device : devices) {
    for (const SystemMount& m : *mounts) {
      if (m.device == device) found.push_back({device, m.mount_point});
    }
  }
  return found;
}

// The image's path as the kernel names the file behind a loop device.
std::string resolved(const std::string& image) { return normalize_path(image); }

// The name of the image's folder: its file name without ".dmg".
std::string volume_name(const std::string& image) {
  std::string name = image.substr(image.rfind('/') + 1);
  if (name.size() > 4 && ascii_lower(name.substr(name.size() - 4)) == ".dmg") name.resize(name.size() - 4);
  return name;
}

// Mounts the device, else its first partition that mounts, read-only on a new folder of the
// mount root. The folder goes again when nothing mounts.
Result<std::string> root_mount(const LoopDevice& loop, const std::string& image) {
  Result<std::pair<std::string, std::string>> made = remote::create_mount_dir(volume_name(image));
  if (!made) return made.error();
  const std::string folder = made.value().first;
  std::vector<std::string> candidates{loop.device};
  candidates.insert(candidates.end(), loop.partitions.begin(), loop.partitions.end());
  std::string last;
  for (const std::string& device : candidates) {
    // Files of an image are another machine's: no set-user-id programs, no device files.
    Result<ChildOutcome> mounted = run(Program::Mount, {"-o", "ro,nosuid,nodev", device, folder});
    if (!mounted) {
      rmdir(folder.c_str());
      return mounted.error();
    }
    if (mounted.value().succeeded()) return folder;
    last = said(mounted.value());
  }
  rmdir(folder.c_str());
  // mount(8)'s words when no file system it knows is there (a file shorter than a superblock
  // cannot even be read as one).
  for (const char* unknown : {"wrong fs type", "unknown filesystem type", "can't read superblock"}) {
    if (last.find(unknown) != std::string::npos) return own_error(kUnknownFileSystem);
  }
  return own_error("mount fehlgeschlagen: " + last);
}

Result<LoopDevice> root_attach(const std::string& file) {
  Result<ChildOutcome> attached = run(Program::Losetup, {"--find", "--show", "--read-only", "--partscan", file});
  if (!attached) return attached.error();
  if (!attached.value().succeeded()) {
    const std::string text = said(attached.value());
    if (text.find("unused loop device") != std::string::npos || text.find("free loop device") != std::string::npos) {
      return own_error(kNoLoopDevice);
    }
    if (text.find("ermission denied") != std::string::npos) {
      return IoError::own(IoErrorKind::PermissionDenied, kNoPermission);
    }
    return own_error("losetup fehlgeschlagen: " + text);
  }
  const std::string device(trim_white_space(attached.value().out));
  for (LoopDevice& loop : attached_loop_devices()) {
    if (loop.device == device) return std::move(loop);
  }
  return LoopDevice{device, file, {}};
}

Status root_delete(const std::string& device) {
  Result<ChildOutcome> deleted = run(Program::Losetup, {"--detach", device});
  if (!deleted) return deleted.error();
  if (!deleted.value().succeeded()) return own_error("losetup fehlgeschlagen: " + said(deleted.value()));
  return ok_status();
}

Status delete_loop(Way way, const std::string& device) {
  Status deleted = way == Way::Udisks ? udisks_delete_loop(device) : root_delete(device);
  if (!deleted) return way == Way::Udisks ? Status(udisks_error(deleted.error())) : deleted;
  // A detach while something else holds the device is only promised; the image's file is free
  // (and its raw copy removable) once the kernel has really let go.
  if (!wait_until_detached(device, kDetachWait)) return own_error(kStillAttached);
  return ok_status();
}

// Mounts the file system of an attached loop device.
Result<std::string> mount_loop(Way way, const LoopDevice& loop, const std::string& image) {
  if (way == Way::Root) return root_mount(loop, image);
  Result<std::string> point = udisks_mount_loop(loop.device, kProbeWait);
  if (!point) return udisks_error(point.error());
  return point;
}

// Attaches the image (or its raw copy) and mounts it; on failure nothing stays attached.
Result<std::string> attach_and_mount(Way way, const std::string& file, const std::string& image) {
  Result<LoopDevice> loop = LoopDevice{};
  if (way == Way::Udisks) {
    Result<std::string> device = udisks_loop_setup(file);
    if (!device) return udisks_error(device.error());
    loop = LoopDevice{device.value(), file, {}};
  } else {
    loop = root_attach(file);
  }
  if (!loop) return loop.error();
  Result<std::string> point = mount_loop(way, loop.value(), image);
  if (!point) (void)delete_loop(way, loop.value().device);
  return point;
}

// The folder of the root way's mount, when it lies in the program's mount root.
void remove_own_folder(const std::string& point) {
  const Result<std::string> root = remote::app_volumes_dir();
  if (root && relative_path_below(point, root.value())) rmdir(point.c_str());
}

Status unmount(Way way, const Mounted& mounted) {
  if (way == Way::Udisks) {
    Status done = udisks_unmount(mounted.device);
    return done ? done : Status(udisks_error(done.error()));
  }
  Result<ChildOutcome> done = run(Program::Umount, {mounted.point});
  if (!done) return done.error();
  if (!done.value().succeeded()) return own_error("umount fehlgeschlagen: " + said(done.value()));
  remove_own_folder(mounted.point);
  return ok_status();
}

}  // namespace

std::optional<std::string> find_image_mount(const std::string& image) {
  for (const LoopDevice& loop : devices_of(resolved(image))) {
    const std::vector<Mounted> mounts = mounts_of(loop);
    if (!mounts.empty()) return mounts.front().point;
  }
  return std::nullopt;
}

Result<std::string> mount_dmg(const std::string& image) {
  const std::string path = resolved(image);
  const std::vector<LoopDevice> attached = devices_of(path);
  for (const LoopDevice& loop : attached) {
    const std::vector<Mounted> mounts = mounts_of(loop);
    if (!mounts.empty()) return mounts.front().point;
  }
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == EACCES || errno == EPERM) return IoError::own(IoErrorKind::PermissionDenied, kNoPermission);
    return IoError::from_errno(errno, path);
  }
  struct stat st{};
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
  const bool compressed = regular && is_compressed_image(fd);
  close(fd);
  if (!regular) return own_error(kNotAnImage);

  Result<Way> way = way_here();
  if (!way) return way.error();
  // Attached but not mounted (a mount undone by someone else): mount what is there.
  if (!attached.empty()) return mount_loop(way.value(), attached.front(), path);

  std::string file = path;
  if (compressed) {
    Result<std::string> copy = unpack_image(path);
    if (!copy) return copy.error();
    file = copy.value();
  }
  Result<std::string> point = attach_and_mount(way.value(), file, path);
  if (!point && compressed) remove_unpacked(file);
  return point;
}

Status detach_dmg(const std::string& image) {
  const std::vector<LoopDevice> attached = devices_of(resolved(image));
  if (attached.empty()) return own_error(kNotAttached);
  Result<Way> way = way_here();
  if (!way) return way.error();
  for (const LoopDevice& loop : attached) {
    for (const Mounted& mounted : mounts_of(loop)) {
      if (Status done = unmount(way.value(), mounted); !done) return done;
    }
    if (Status deleted = delete_loop(way.value(), loop.device); !deleted) return deleted;
    remove_unpacked(loop.backing_file);
  }
  return ok_status();
}

}  // namespace tandemix::volumes
