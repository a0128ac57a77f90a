#include "volumes/mount_table.h"

#include <array>
#include <optional>

#include "platform/mountinfo.h"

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
  auto on = line.find(" on ");
  if (on == std::string_view::npos) return std::nullopt;
  std::string_view rest = line.substr(on + 4);
  auto paren = rest.find(" (");
  if (paren == std::string_view::npos) return std::nullopt;
  std::string_view options = rest.substr(paren + 2);
  std::string_view type = trim(options.substr(0, options.find(',')));
  while (!type.empty() && type.back() == ')') type.remove_suffix(1);
  return MountLine{line.substr(0, on), rest.substr(0, paren), std::string(type)};
}

template <class Visit>
void for_each_mount_line(std::string_view output, Visit visit) {
  std::size_t pos = 0;
  while (pos < output.size()) {
    std::size_t end = output.find('\n', pos);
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

std::string reported_fs_type(std::string_view fs_type, std::string_view source) {
  const bool url = source.starts_with("http://") || source.starts_with("https://");
  if (fs_type == "davfs" || (fs_type == "fuse" && url)) return "webdav";
  return std::string(fs_type);
}

// mountinfo lists stacked mounts in mount order, so the later line is the one on top.
MountTable read_mount_table() {
  MountTable table;
  if (auto entries = read_mountinfo()) {
    for (auto& entry : *entries) table.insert_or_assign(entry.mount_point, reported_fs_type(entry.fs_type, entry.source));
  }
  return table;
}

MountSources read_mount_sources() {
  MountSources sources;
  if (auto entries = read_mountinfo()) {
    for (auto& entry : *entries) {
      sources.insert_or_assign(entry.mount_point,
                               MountEntry{entry.source, reported_fs_type(entry.fs_type, entry.source)});
    }
  }
  return sources;
}

std::set<std::string> system_mount_points() {
  std::set<std::string> points;
  if (auto entries = read_mountinfo()) {
    for (auto& entry : *entries) points.insert(entry.mount_point);
  }
  return points;
}

bool is_network_fs_type(std::string_view type_name) {
  // The macOS names, then the Linux kernel's own network types. FUSE mounts ("fuse.sshfs",
  // "fuse.rclone") are not here: the program's own drives are found through its registry.
  static constexpr std::array<std::string_view, 9> kNetworkTypes = {
      "nfs", "ftp", "cifs", "smbfs", "afpfs", "webdav", "nfs4", "smb3", "davfs"};
  for (auto name : kNetworkTypes) {
    if (name == type_name) return true;
  }
  return false;
}

}  // namespace tandemix::volumes
