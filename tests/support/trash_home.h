#pragma once
// Test helper for code that reaches GIO's Trash. GIO reads HOME and XDG_DATA_HOME once per
// process, at its first use, so this sets both to a fresh folder before the first test runs and
// keeps them for the whole test program: no test ever touches this machine's own Trash.
// Include as "../../tests/support/trash_home.h" and call test_support::trash_home() in a test.

#include <stdlib.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace tandemix::test_support {

class TrashHome : public ::testing::Environment {
 public:
  void SetUp() override {
    folder_ = new TempFolder();
    std::filesystem::create_directories(data_home());
    setenv("HOME", folder_->path().c_str(), 1);
    setenv("XDG_DATA_HOME", data_home().c_str(), 1);
  }
  void TearDown() override {
    delete folder_;
    folder_ = nullptr;
  }
  // The home folder and the data folder below it.
  std::string home() const { return folder_->path(); }
  std::string data_home() const { return folder_->path() + "/.local/share"; }
  // Where trashed items of the home folder's file system land.
  std::string trash_files() const { return data_home() + "/Trash/files"; }
  // Empties the Trash, so that each test sees only its own items.
  void empty_trash() const {
    std::error_code ignored;
    std::filesystem::remove_all(data_home() + "/Trash", ignored);
  }

 private:
  TempFolder* folder_ = nullptr;
};

// The environment, registered with the test program on first call, which must come from a
// static initializer or before RUN_ALL_TESTS (TX_USE_TRASH_HOME does that).
inline TrashHome& trash_home() {
  static TrashHome* const home = [] {
    auto* env = new TrashHome();
    ::testing::AddGlobalTestEnvironment(env);
    return env;
  }();
  return *home;
}

}  // namespace tandemix::test_support

// At namespace scope in a test file: registers the Trash home before any test runs.
#define TX_USE_TRASH_HOME() \
  [[maybe_unused]] static const auto& tx_trash_home_registration = ::tandemix::test_support::trash_home()
