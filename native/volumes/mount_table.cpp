/*
 * Turns two kinds of input into mount tables: recorded text of the mount program, and the live
 * mountinfo entries. Both text parsers share one line walker and differ only in trimming and in
 * keeping the device. The live readers go through read_system_mounts, which maps the type names
 * and adds GVfs's shares, except system_mount_points, which takes the raw entries. In the maps a
 * later entry replaces an earlier one for the same mount point, so the order of the input matters.
 */
#include "volumes/mount_table.h"


#include <array>
#include <memory>
#include <optional>

#include "platform/mountinfo.h"
#include "volumes/gvfs_shares.h"
#include "volumes/webdav_text.h"
#include "platform/folder_reader.h"

namespace tandemix::volumes {
namespace {

constexpr std::string_view kWhiteSpace = " \t\n\r\f\v";

std::string_view trim(std::string_view text) {
  auto first = text.find_first_not_of(kWhiteSpace);
  if (first == std::string_view::npos) return {};
  auto last = text.find_last_not_of(kWhiteSpace);
  return text.substr(first, last - first + 1);
}

struct MountLine {
  std::string_view device;       // text before " on ", untrimmed
  std::string_view mount_point;  // text between " on " and " (", untrimmed
  std::string type_name;
};

// "<device> on <mount point> (<type>[, <options>])"; nothing for lines of another shape.
std::optional<MountLine> parse_mount_line(std::string_view line) {
  // The first marker splits the line, so "a on b on /x (nfs)" gives device "a" and mount point "b
  // on /x".
  auto on = line.find(" on ");
  if (on == std::string_view::npos) return std::nullopt;
  std::string_view rest = line.substr(on + 4);
  auto paren = rest.find(" (");
  if (paren == std::string_view::npos) return std::nullopt;
  std::string_view options = rest.substr(paren + 2);
  // Without a comma, find gives npos and substr takes the whole rest, such as "nfs)"; the loop
  // below then strips the parenthesis.
  std::string_view type = trim(options.substr(0, options.find(',')));
  while (!type.empty() && type.back() == ')') type.remove_suffix(1);
  return MountLine{line.substr(0, on), rest.substr(0, paren), std::string(type)};
}

template <class Visit>
void for_each_mount_line(std::string_view output, Visit visit) {
  std::size_t pos = 0;
  while (pos < output.size()) {
    std::size_t end = output.find('\n', pos);
    // The last line may lack its newline; pos then moves past the end and the loop stops.
    if (end == std::string_view::npos) end = output.size();
    std::string_view line = output.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (auto parsed = parse_mount_line(line)) visit(*parsed);
    pos = end + 1;
  }
}

}  // namespace

MountTable parse_mount_output(std::string_view output) {
  MountTable table;
  for_each_mount_line(output, [&](const MountLine& line) {
    table.insert_or_assign(std::string(line.mount_point), line.type_name);
  });
  return table;
}

MountSources parse_mount_output_sources(std::string_view output) {
  MountSources sources;
  for_each_mount_line(output, [&](const MountLine& line) {
    sources.insert_or_assign(std::string(trim(line.mount_point)),
                             MountEntry{std::string(trim(line.device)), line.type_name});
  });
  return sources;
}

namespace {

bool starts_with_ascii_nocase(std::string_view text, std::string_view prefix) {
  // Only the text is lowered, so the prefix must be given in lower case. A text shorter than the
  // prefix yields a shorter piece and compares unequal.
  return ascii_lower(text.substr(0, prefix.size())) == prefix;
}

// One entry per share folder of GVfs's mount, by name alone: a share whose server hangs is
// never touched. An unreadable folder adds nothing.
void append_gvfs_shares(const std::string& folder, std::vector<SystemMount>& mounts) {
  Result<std::vector<FolderEntry>> listed = read_folder(folder);
  if (!listed) return;
  for (const FolderEntry& entry : listed.value()) {
    const std::string_view name = entry.name;
    std::optional<GvfsShare> share = parse_gvfs_share(name);
    if (!share) continue;
    // A share without an address, such as an sftp one, carries its folder name as the source. The
    // last field stays empty because no mountinfo line gave a kernel type.
    mounts.push_back({folder + "/" + std::string(name), share->url.empty() ? std::string(name) : share->url,
                      share->fs_type, ""});
  }
}

}  // namespace

std::string mapped_fs_type(std::string_view kernel_type, std::string_view source) {
  if (kernel_type == "nfs4") return "nfs";
  if (kernel_type == "cifs" || kernel_type == "smb3") return "smbfs";
  if (kernel_type == "davfs") return "webdav";
  // The type must be exactly "fuse": "fuse.rclone" with an http source keeps its own name.
  if (kernel_type == "fuse" &&
      (starts_with_ascii_nocase(source, "http://") || starts_with_ascii_nocase(source, "https://"))) {
    return "webdav";
  }
  return std::string(kernel_type);
}

std::optional<std::vector<SystemMount>> read_system_mounts() {
  std::optional<std::vector<MountInfoEntry>> entries = read_mountinfo();
  if (!entries) return std::nullopt;
  const std::string gvfs = gvfs_folder();
  bool gvfs_mounted = false;
  std::vector<SystemMount> mounts;
  mounts.reserve(entries->size());
  for (MountInfoEntry& entry : *entries) {
    // Compared before the moves below empty the entry; the type is mapped before them for the same
    // reason.
    if (entry.mount_point == gvfs && entry.fs_type == kGvfsFuseType) gvfs_mounted = true;
    std::string type = mapped_fs_type(entry.fs_type, entry.source);
    mounts.push_back({std::move(entry.mount_point), std::move(entry.source), std::move(type),
                      std::move(entry.fs_type)});
  }
  // The shares come after the loop and only when GVfs's mount was seen, so a leftover folder of
  // that name is not read as shares.
  if (gvfs_mounted) append_gvfs_shares(gvfs, mounts);
  return mounts;
}

// mountinfo lists stacked mounts in mount order, so the later line is the one on top.
MountTable read_mount_table() {
  MountTable table;
  if (auto mounts = read_system_mounts()) {
    for (auto& mount : *mounts) table.insert_or_assign(std::move(mount.mount_point), std::move(mount.fs_type));
  }
  return table;
}

MountSources read_mount_sources() {
  MountSources sources;
  if (auto mounts = read_system_mounts()) {
    for (auto& mount : *mounts) {
      sources.insert_or_assign(std::move(mount.mount_point),
                               MountEntry{std::move(mount.device), std::move(mount.fs_type)});
    }
  }
  return sources;
}

// Built from the raw entries, so GVfs's share folders are not among the points; stacked mounts
// collapse into one.
std::set<std::string> system_mount_points() {
  std::set<std::string> points;
  if (auto entries = read_mountinfo()) {
    for (auto& entry : *entries) points.insert(entry.mount_point);
  }
  return points;
}

bool is_network_fs_type(std::string_view type_name) {
  // The Linux names arrive mapped onto these (mapped_fs_type). FUSE mounts ("fuse.sshfs",
  // "fuse.rclone") are not here: the program's own drives are found through its registry.
  static constexpr std::array<std::string_view, 6> kNetworkTypes = {"nfs", "ftp", "cifs", "smbfs",
                                                                    "afpfs", "webdav"};
  for (auto name : kNetworkTypes) {
    if (name == type_name) return true;
  }
  return false;
}

}  // namespace tandemix::volumes
