/*
 * Checks the entry classifications against tables of names and modes. The main test follows the
 * real path: ext takes the extension from a name, and its result goes into preview_kind and
 * kind_text. The others call single functions with inputs that path does not produce.
 */
#include "core/entry_kinds.h"

#include <gtest/gtest.h>

#include "core/path_text.h"

namespace tandemix {
namespace {

// One name with the expected result of each step; ext is also what the two later steps receive.
struct KindCase {
  const char* name;
  bool is_dir;
  const char* ext;
  const char* preview;  // preview_kind of the extension
  const char* kind;     // kind_text of a local entry
};

TEST(EntryKinds, ExtensionPreviewAndKindTextOfOneName) {
  const KindCase cases[] = {
      {".gitignore", false, "", "other", "Datei"},
      {"notes.gitignore", false, "gitignore", "text", "GITIGNORE-Datei"},
      {"Makefile", false, "", "other", "Datei"},
      {"README.MD", false, "md", "text", "Textdokument"},
      {"photo.JPG", false, "jpg", "image", "Bild"},
      {"photo.JPEG", false, "jpeg", "image", "Bild"},
      {"archive.tar.gz", false, "gz", "binary", "Archiv"},
      {"notes.xyz", false, "xyz", "binary", "XYZ-Datei"},
      {"a.ma\xc3\x9f", false, "ma\xc3\x9f", "binary", "MASS-Datei"},
      {"ends.in.dot.", false, "", "other", "Datei"},
      {"bad.\xff", false, "", "other", "Datei"},
      {"\xff.txt", false, "txt", "text", "Textdokument"},
      {"main.cpp", false, "cpp", "text", "Quellcode"},
      {"data.JSON", false, "json", "text", "Datendatei"},
      {"photos.png", true, "png", "dir", "Ordner"},
      {"Mail.app", true, "app", "dir", "Programm"},
      {"plain", true, "", "dir", "Ordner"},
  };
  for (const KindCase& c : cases) {
    // Some names are not valid UTF-8, so the trace shows their lossy form.
    SCOPED_TRACE(lossy_text(c.name));
    const std::string e = ext(c.name);
    EXPECT_EQ(e, c.ext);
    EXPECT_EQ(preview_kind(e, c.is_dir), c.preview);
    EXPECT_EQ(kind_text(e, c.is_dir, false), c.kind);
  }
}

// Skips ext, which would already have lower-cased the text.
TEST(EntryKinds, PreviewKindLowerCasesTheExtensionItself) {
  EXPECT_EQ(preview_kind("MD", false), "text");
  EXPECT_EQ(preview_kind("SVG", false), "image");
  EXPECT_EQ(preview_kind("", true), "dir");
}

TEST(EntryKinds, SymlinkKindWinsOverFolderAndExtension) {
  EXPECT_EQ(kind_text("app", true, true), "Symlink");
  EXPECT_EQ(kind_text("png", false, true), "Symlink");
}

TEST(EntryKinds, ModeStringShowsOnlyThePermissionBits) {
  // 04755 and 01777 | 0040000 carry bits above the lowest nine, which must vanish; 0421 sets a
  // different letter in each group, so swapped positions would show.
  const std::pair<uint32_t, const char*> cases[] = {
      {0644, "rw-r--r--"}, {04755, "rwxr-xr-x"}, {0, "---------"},
      {01777 | 0040000, "rwxrwxrwx"}, {0421, "r---w---x"},
  };
  for (const auto& [mode, text] : cases) EXPECT_EQ(format_mode_string(mode), text) << mode;
}

}  // namespace
}  // namespace tandemix
