#pragma once
// For the tests of remote drives: a data folder of their own (its path holds a space, as the
// real one does), an empty registry around each test, and what the system shows of the drives'
// helper processes.

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../tests/support/scoped_env.h"
#include "../../tests/support/temp_folder.h"
#include "remote/mount_registry.h"
#include "remote/remote_spec.h"

namespace tandemix::remote::testing {

inline std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The names in a folder, sorted; none when it cannot be listed.
inline std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The command line of a process as its bytes (arguments separated by NUL).
inline std::string cmdline_of(pid_t pid) { return read_text("/proc/" + std::to_string(pid) + "/cmdline"); }

// Every process of the group (a helper leads its own group, with its children in it).
inline std::vector<pid_t> group_members(pid_t group) {
  std::vector<pid_t> pids;
  DIR* proc = opendir("/proc");
  while (dirent* e = proc ? readdir(proc) : nullptr) {
    const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
    if (pid > 0 && getpgid(pid) == group) pids.push_back(pid);
  }
  if (proc) closedir(proc);
  return pids;
}

class RemoteDriveTest : public ::testing::Test {
 protected:
  void SetUp() override { lock_mount_registry().records().clear(); }
  void TearDown() override {
    for (const MountRecord& r : copy_mount_records()) {
      unmount_path(r.mount_path, std::chrono::seconds(15));
      forget_mount(r.mount_path);
    }
  }

  std::string support() const { return tmp_.path() + "/data home/Tandemix/Remote"; }
  std::string volumes() const { return support() + "/Volumes"; }
  // The names below the mount root.
  std::vector<std::string> drive_folders() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(volumes(), ec)) names.push_back(e.path().filename());
    return names;
  }
  static RemoteSpec spec(RemoteProtocol protocol, int port, std::string user = "ann") {
    RemoteSpec s;
    s.protocol = protocol;
    s.host = "127.0.0.1";
    s.port = static_cast<std::uint16_t>(port);
    s.username = std::move(user);
    return s;
  }

  test_support::TempFolder tmp_;
  test_support::ScopedEnv data_{"XDG_DATA_HOME", tmp_.path() + "/data home"};
};

}  // namespace tandemix::remote::testing
