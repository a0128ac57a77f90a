/*
 * Classifies a listed entry from its name, type flags and mode bits. The extension that ext cuts
 * from the name is looked up by preview_kind and kind_text in separate lists, which may disagree:
 * "svg" previews as an image, yet its kind text is "SVG-Datei".
 */
#include "core/entry_kinds.h"

#include <glib.h>

#include <array>

#include "core/path_text.h"

namespace tandemix {
namespace {

bool is_one_of(std::string_view value, std::initializer_list<std::string_view> set) {
  for (std::string_view s : set) {
    if (s == value) return true;
  }
  return false;
}

// Changes only the bytes A to Z, so multi-byte UTF-8 characters stay intact and the locale has no
// influence.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

std::string ext(std::string_view name) {
  const size_t dot = name.rfind('.');
  // A dot at position 0 marks a hidden file, so ".gitignore" has no extension.
  if (dot == std::string_view::npos || dot == 0) return {};
  const std::string_view tail = name.substr(dot + 1);
  for (size_t pos = 0; pos < tail.size();) {
    const Utf8Char c = next_utf8_char(tail, pos);
    // One invalid sequence discards the whole extension: "bad.\xff" yields an empty text.
    if (!c.valid) return {};
    pos += c.length;
  }
  return ascii_lower(tail);
}

std::string preview_kind(std::string_view extension, bool is_dir) {
  // The folder flag is tested first, so a folder named "photos.png" is "dir", not "image".
  if (is_dir) return "dir";
  if (extension.empty()) return "other";
  const std::string e = ascii_lower(extension);
  if (is_one_of(e, {"c", "h", "md", "rs", "ts", "js", "sh", "py", "rb", "go", "cs", "kt", "txt",
                    "tsx", "jsx", "yml", "htm", "css", "zsh", "cpp", "hpp", "php", "sql", "xml",
                    "ini", "cfg", "log", "csv", "tsv", "env", "json", "toml", "yaml", "html",
                    "scss", "bash", "java", "conf", "lock", "swift", "markdown", "gitignore"})) {
    return "text";
  }
  if (is_one_of(e, {"png", "jpg", "gif", "bmp", "tif", "svg", "ico", "jpeg", "webp", "tiff",
                    "heic"})) {
    return "image";
  }
  return "binary";
}

std::string kind_text(std::string_view extension, bool is_dir, bool is_symlink) {
  // Must come before the folder test: a link to an "app" folder is still "Symlink".
  if (is_symlink) return "Symlink";
  const std::string e = ascii_lower(extension);
  if (is_dir) return e == "app" ? "Programm" : "Ordner";
  if (e.empty()) return "Datei";
  if (is_one_of(e, {"c", "h", "rs", "ts", "js", "py", "go", "rb", "sh", "tsx", "jsx", "cpp",
                    "swift"})) {
    return "Quellcode";
  }
  if (is_one_of(e, {"md", "txt", "rtf"})) return "Textdokument";
  if (e == "pdf") return "PDF-Dokument";
  if (is_one_of(e, {"png", "jpg", "gif", "bmp", "jpeg", "webp", "heic", "tiff"})) return "Bild";
  if (is_one_of(e, {"mp3", "wav", "aac", "m4a", "ogg", "flac"})) return "Audio";
  if (is_one_of(e, {"mp4", "mov", "m4v", "avi", "mkv", "webm"})) return "Video";
  if (is_one_of(e, {"gz", "7z", "zip", "tar", "bz2", "rar", "dmg"})) return "Archiv";
  if (is_one_of(e, {"htm", "html"})) return "HTML-Dokument";
  if (is_one_of(e, {"xml", "yml", "csv", "json", "yaml", "toml"})) return "Datendatei";
  // Full Unicode upper-casing: "maß" becomes "MASS".
  const std::string text = lossy_text(e);
  // g_utf8_strup needs valid UTF-8, hence the lossy text, and returns a new string that must be
  // released with g_free.
  gchar* upper = g_utf8_strup(text.data(), static_cast<gssize>(text.size()));
  std::string result = upper ? upper : text;
  g_free(upper);
  return result + "-Datei";
}

std::string format_mode_string(uint32_t mode) {
  // Runs parallel to the letters below: 0421 sets indexes 0, 4 and 8, giving "r---w---x".
  static constexpr std::array<uint32_t, 9> bits = {0400, 0200, 0100, 040, 020, 010, 04, 02, 01};
  static constexpr char letters[] = "rwxrwxrwx";
  std::string out(9, '-');
  for (size_t i = 0; i < bits.size(); ++i) {
    if (mode & bits[i]) out[i] = letters[i];
  }
  return out;
}

}  // namespace tandemix
