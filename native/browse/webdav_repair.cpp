#include "browse/webdav_repair.h"

#include <charconv>

#include "core/entry_kinds.h"
#include "browse/owner_names.h"
#include "core/cancel_flag.h"
#include "remote/path_components.h"
#include "core/path_text.h"
#include "volumes/webdav_lookup.h"
#include "volumes/webdav_text.h"

namespace tandemix {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The character a reference body ("amp", "#38", "#x26") stands for; none when it is not one.
std::optional<uint32_t> reference_value(std::string_view body) {
  if (body == "lt") return '<';
  if (body == "gt") return '>';
  if (body == "amp") return '&';
  if (body == "quot") return '"';
  if (body == "apos") return '\'';
  if (body.size() < 2 || body[0] != '#') return std::nullopt;
  std::string_view digits = body.substr(1);
  int base = 10;
  if (digits[0] == 'x') {
    digits.remove_prefix(1);
    base = 16;
  }
  if (digits.empty() || digits[0] == '+' || digits[0] == '-') return std::nullopt;
  uint32_t value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  return value;
}

}  // namespace

std::optional<size_t> find_xml_tag(std::string_view lower, size_t start, std::string_view local_name,
                                   bool closing) {
  for (size_t lt = lower.find('<', start); lt != std::string_view::npos; lt = lower.find('<', lt + 1)) {
    size_t name_start = lt + 1;
    const bool is_closing = name_start < lower.size() && lower[name_start] == '/';
    if (is_closing != closing) continue;
    if (closing) ++name_start;
    size_t name_end = name_start;
    while (name_end < lower.size() && !is_space(lower[name_end]) && lower[name_end] != '/' &&
           lower[name_end] != '>') {
      ++name_end;
    }
    std::string_view name = lower.substr(name_start, name_end - name_start);
    const size_t colon = name.rfind(':');
    if (colon != std::string_view::npos) name.remove_prefix(colon + 1);
    if (name == local_name) return lt;
  }
  return std::nullopt;
}

std::string decode_xml_references(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '&') {
      const size_t semi = text.find(';', i + 1);
      if (semi != std::string_view::npos) {
        if (const auto cp = reference_value(text.substr(i + 1, semi - i - 1))) {
          append_utf8(out, *cp);
          i = semi + 1;
          continue;
        }
      }
    }
    out += text[i++];
  }
  return out;
}

WebDavFiles parse_propfind_files(std::string_view body) {
  // Positions found in the ASCII lower-cased copy hold in the original text as well.
  const std::string lower = volumes::ascii_lower(body);
  WebDavFiles files;
  size_t pos = 0;
  for (;;) {
    const auto open = find_xml_tag(lower, pos, "response", false);
    if (!open) break;
    const size_t gt = lower.find('>', *open);
    if (gt == std::string::npos) break;
    const auto close = find_xml_tag(lower, gt + 1, "response", true);
    if (!close) break;
    pos = *close + 1;
    const std::string_view response = body.substr(gt + 1, *close - gt - 1);
    if (find_xml_tag(std::string_view(lower).substr(gt + 1, *close - gt - 1), 0, "collection", false)) {
      continue;  // a folder
    }
    const auto href = volumes::find_xml_element_text(response, "href");
    if (!href) continue;
    std::string target = decode_xml_references(volumes::trim_ascii_space(*href));
    while (!target.empty() && target.back() == '/') target.pop_back();
    const std::string last = target.substr(target.rfind('/') == std::string::npos ? 0 : target.rfind('/') + 1);
    if (last.empty()) continue;
    const auto size = volumes::extract_content_length(response);
    if (!size) continue;
    files[volumes::percent_decode(last)] =
        WebDavFileInfo{*size, volumes::extract_last_modified(response), volumes::extract_creation_date(response)};
  }
  return files;
}

bool needs_webdav_repair(const DirListing& listing) {
  for (const DirEntry& e : listing.entries) {
    if (!e.is_dir && !e.is_symlink && (e.size == 0 || e.mtime == 0)) return true;
  }
  return false;
}

void fill_from_webdav(std::vector<DirEntry>& entries, const WebDavFiles& files,
                      const std::optional<struct stat>& folder) {
  for (DirEntry& e : entries) {
    if (e.is_dir || e.is_symlink) continue;
    const auto it = files.find(e.name);
    if (it == files.end()) continue;
    const WebDavFileInfo& info = it->second;
    if (e.size == 0) e.size = info.size;
    if (e.mtime == 0 && info.modified) e.mtime = *info.modified;
    if (e.birth_time == 0) e.birth_time = info.created.value_or(info.modified.value_or(0));
    if (folder) {
      if (e.owner.empty()) e.owner = user_name_for_uid(folder->st_uid);
      if (e.group.empty()) e.group = group_name_for_gid(folder->st_gid);
      if (e.mode_str.empty()) e.mode_str = format_mode_string(folder->st_mode);
    }
  }
}

void repair_webdav_listing(const std::string& path, DirListing& listing) {
  const auto target = volumes::resolve_webdav_target(path);
  if (!target) return;
  std::optional<std::string> url;
  if (path == target->mount_point || remote::path_equals(path, target->mount_point)) {
    std::string base = target->url;
    while (!base.empty() && base.back() == '/') base.pop_back();
    url = base + "/";
  } else {
    url = volumes::build_webdav_url(target->url, target->mount_point, path, true);
  }
  if (!url) return;
  const CancelFlag never_set;
  const auto answer = volumes::send_webdav_propfind(*url, target->user, target->password, 1, never_set);
  if (!answer.ok() || answer.value().status != 207) return;
  const std::string output = lossy_text(answer.value().output);
  const size_t marker = output.rfind(volumes::kHttpCodeMarker);
  const std::string_view body = std::string_view(output).substr(0, marker);
  const WebDavFiles files = parse_propfind_files(body);
  std::optional<struct stat> folder;
  struct stat st {};
  if (!has_nul_byte(path) && stat(path.c_str(), &st) == 0) folder = st;
  fill_from_webdav(listing.entries, files, folder);
}

}  // namespace tandemix
