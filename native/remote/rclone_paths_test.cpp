#include "remote/rclone_paths.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "../../tests/support/temp_folder.h"

namespace tandemix::remote {
namespace {

RemoteSpec spec(RemoteProtocol protocol, std::string path) {
  RemoteSpec s;
  s.protocol = protocol;
  s.host = "h";
  s.username = "u";
  s.path = std::move(path);
  return s;
}

TEST(RclonePaths, RootsByProtocol) {
  const struct {
    RemoteProtocol protocol;
    const char* path;
    const char* root;
  } cases[] = {
      {RemoteProtocol::Sftp, "", "TANDEMIX:"},           {RemoteProtocol::Ftp, " / ", "TANDEMIX:"},
      {RemoteProtocol::Sftp, "data", "TANDEMIX:data"},   {RemoteProtocol::Sftp, "/data", "TANDEMIX:/data"},
      {RemoteProtocol::Ftp, "data", "TANDEMIX:/data"},   {RemoteProtocol::FtpsImplicit, "//data", "TANDEMIX:/data"},
      {RemoteProtocol::Smb, "/Share/", "TANDEMIX:Share/"}, {RemoteProtocol::Webdav, "/dav/x", "TANDEMIX:dav/x"},
  };
  for (const auto& c : cases) EXPECT_EQ(remote_rclone_root(spec(c.protocol, c.path)), c.root) << c.path;
}

TEST(RclonePaths, LocalPathsBelowTheDrive) {
  test_support::TempFolder tmp;
  const std::string mount = tmp / "Drive";
  std::filesystem::create_directories(mount + "/a");
  std::filesystem::create_directory_symlink(mount, tmp / "alias");
  const struct {
    const char* fact;
    RemoteSpec spec;
    std::string local;
    const char* remote;  // the expected path, or the error
  } cases[] = {
      {"the drive itself is the root", spec(RemoteProtocol::Smb, "Share"), mount, "TANDEMIX:Share"},
      {"names join below a share", spec(RemoteProtocol::Smb, "/Share/"), mount + "/a/b.txt", "TANDEMIX:Share/a/b.txt"},
      {"names join below an absolute folder", spec(RemoteProtocol::Ftp, "/pub"), mount + "/a", "TANDEMIX:/pub/a"},
      {"below the login folder without a leading slash", spec(RemoteProtocol::Ftp, ""), mount + "/a/b",
       "TANDEMIX:a/b"},
      {"below the login folder of a WebDAV server too", spec(RemoteProtocol::Webdav, "/"), mount + "/x",
       "TANDEMIX:x"},
      {"the drive reached through a link", spec(RemoteProtocol::Smb, "S"), tmp / "alias/a/n", "TANDEMIX:S/a/n"},
      {"dots are skipped", spec(RemoteProtocol::Smb, "S"), mount + "/./a/./n", "TANDEMIX:S/a/n"},
      {"outside the drive", spec(RemoteProtocol::Smb, "S"), tmp / "elsewhere", "Ungültiger Netzlaufwerkspfad"},
      {"a sibling that merely shares the prefix", spec(RemoteProtocol::Smb, "S"), mount + "2/x",
       "Ungültiger Netzlaufwerkspfad"},
      {"out through ..", spec(RemoteProtocol::Smb, "S"), mount + "/a/../../x", "Ungültiger Netzlaufwerkspfad"},
      {"a missing folder's .. stays and is refused", spec(RemoteProtocol::Smb, "S"), mount + "/gone/../x",
       "Ungültiger Netzlaufwerkspfad"},
      {"a name that is not UTF-8", spec(RemoteProtocol::Smb, "S"), mount + "/d\xe9", "Ungültiger Netzlaufwerkspfad"},
  };
  for (const auto& c : cases) {
    auto remote = remote_rclone_path(c.local, mount, c.spec);
    EXPECT_EQ(remote ? remote.value() : remote.error().text(), c.remote) << c.fact;
  }
}

}  // namespace
}  // namespace tandemix::remote
