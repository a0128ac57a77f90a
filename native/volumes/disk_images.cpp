#include "volumes/disk_images.h"

#include <stdlib.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/path_text.h"
#include "platform/child_process.h"
#include "volumes/webdav_text.h"

namespace tandemix::volumes {
namespace {

constexpr std::string_view kBlockSeparator = "================";

IoError own_error(std::string text) { return IoError::own(IoErrorKind::Other, std::move(text)); }

// The lines of a text; "\r\n" ends a line as "\n" does.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    pos = end + 1;
  }
  return lines;
}

// The tab-separated fields of a line, trimmed, empty ones dropped.
std::vector<std::string_view> fields_of(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t pos = 0;
  while (pos <= line.size()) {
    std::size_t end = line.find('\t', pos);
    if (end == std::string_view::npos) end = line.size();
    const std::string_view field = trim_ascii_space(line.substr(pos, end - pos));
    if (!field.empty()) fields.push_back(field);
    pos = end + 1;
  }
  return fields;
}

bool is_folder_field(std::string_view field) {
  return field.rfind("/", 0) == 0 && field.rfind("/dev/", 0) != 0;
}

// The image path a listing line names (after "image-path" or "image-alias"); none for others.
std::optional<std::string_view> listed_image(std::string_view raw_line) {
  std::string_view line = trim_ascii_space(raw_line);
  if (line.size() < 10) return std::nullopt;
  std::string_view value;
  if (line.rfind("image-path", 0) == 0) {
    value = line.substr(10);
  } else if (line.size() > 10 && line.rfind("image-alias", 0) == 0) {
    value = line.substr(11);
  } else {
    return std::nullopt;
  }
  value.remove_prefix(std::min(value.size(), value.find_first_not_of(" \t\n\r\f\v:")));
  return trim_ascii_space(value);
}

std::string canonical_or(const std::string& path) {
  if (path.empty() || has_nul_byte(path)) return path;
  std::unique_ptr<char, decltype(&free)> resolved(realpath(path.c_str(), nullptr), free);
  return resolved ? std::string(resolved.get()) : path;
}

// "/" and the last component of the path; empty for a path without one.
std::string slash_and_file_name(const std::string& path) {
  std::string_view rest = path;
  while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  const std::string_view name = rest.substr(rest.rfind('/') + 1);
  return name.empty() ? std::string() : "/" + std::string(name);
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// `hdiutil ARGS…` to its end; `input` on its standard input.
Result<ChildOutcome> run_hdiutil(std::vector<std::string> args, std::optional<std::string> input = std::nullopt) {
  Result<ChildRequest> request = request_for(Program::Hdiutil, std::move(args));
  if (!request) return request.error();
  request.value().input = std::move(input);
  return run_child(std::move(request.value()));
}

IoError start_error(const IoError& error) { return own_error("hdiutil: " + error.text()); }

std::optional<std::string> mount_point_in(std::string_view block) {
  for (std::string_view line : lines_of(block)) {
    const auto fields = fields_of(line);
    for (auto it = fields.rbegin(); it != fields.rend(); ++it) {
      if (is_folder_field(*it)) return std::string(*it);
    }
  }
  return std::nullopt;
}

// The whole disk (/dev/diskN) of the block, else its first /dev/disk… field.
std::optional<std::string> device_in(std::string_view block) {
  std::optional<std::string> partition;
  for (std::string_view line : lines_of(block)) {
    for (std::string_view field : fields_of(line)) {
      if (field.rfind("/dev/disk", 0) != 0) continue;
      const std::string_view number = field.substr(9);
      if (!number.empty() && number.find_first_not_of("0123456789") == std::string_view::npos) {
        return std::string(field);
      }
      if (!partition) partition = std::string(field);
    }
  }
  return partition;
}

}  // namespace

std::optional<std::string> parse_hdiutil_info(std::string_view listing, const std::string& image) {
  const std::string received = lossy_text(image);
  const std::string resolved = lossy_text(canonical_or(image));
  // A name match counts only after a "/": /a/x.dmg must not take the block of /b/ax.dmg.
  const std::string name = slash_and_file_name(received);
  std::optional<std::string_view> by_name;
  std::size_t pos = 0;
  while (pos <= listing.size()) {
    std::size_t end = listing.find(kBlockSeparator, pos);
    if (end == std::string_view::npos) end = listing.size();
    const std::string_view block = listing.substr(pos, end - pos);
    for (std::string_view line : lines_of(block)) {
      const std::optional<std::string_view> value = listed_image(line);
      if (!value) continue;
      if (*value == received || *value == resolved) return std::string(block);
      if (!by_name && !name.empty() && ends_with(*value, name)) by_name = block;
    }
    pos = end + kBlockSeparator.size();
  }
  if (by_name) return std::string(*by_name);
  return std::nullopt;
}

std::optional<std::string> find_image_mount(const std::string& image) {
  Result<ChildOutcome> info = run_hdiutil({"info"});
  if (!info || !info.value().succeeded()) return std::nullopt;
  const std::optional<std::string> block = parse_hdiutil_info(lossy_text(info.value().out), image);
  if (!block) return std::nullopt;
  return mount_point_in(*block);
}

Result<std::string> mount_dmg(const std::string& image) {
  if (std::optional<std::string> mounted = find_image_mount(image)) return *mounted;
  Result<ChildOutcome> attach = run_hdiutil({"attach", "-noautoopen", "-noverify", image}, std::string("Y\n"));
  if (!attach) return start_error(attach.error());
  if (!attach.value().succeeded()) {
    // The tool may fail after attaching (a licence prompt answered late): the listing decides.
    if (std::optional<std::string> mounted = find_image_mount(image)) return *mounted;
    return own_error("hdiutil attach fehlgeschlagen: " + std::string(trim_ascii_space(attach.value().err)));
  }
  std::optional<std::string> last;
  for (std::string_view line : lines_of(lossy_text(attach.value().out))) {
    for (std::string_view field : fields_of(line)) {
      if (is_folder_field(field)) last = std::string(field);
    }
  }
  if (!last) return own_error("Mountpunkt nicht gefunden");
  return *last;
}

Status detach_dmg(const std::string& image) {
  Result<ChildOutcome> info = run_hdiutil({"info"});
  if (!info) return start_error(info.error());
  const std::optional<std::string> block = parse_hdiutil_info(lossy_text(info.value().out), image);
  if (!block) return own_error("Image ist nicht gemountet");
  const std::optional<std::string> device = device_in(*block);
  if (!device) return own_error("Device nicht gefunden");
  Result<ChildOutcome> detach = run_hdiutil({"detach", *device});
  if (!detach) return start_error(detach.error());
  if (detach.value().succeeded()) return ok_status();
  Result<ChildOutcome> forced = run_hdiutil({"detach", "-force", *device});
  if (!forced) return start_error(forced.error());
  if (forced.value().succeeded()) return ok_status();
  return own_error("hdiutil detach fehlgeschlagen: " + std::string(trim_ascii_space(forced.value().err)));
}

}  // namespace tandemix::volumes
