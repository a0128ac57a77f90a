#pragma once
// Test helper for code that reaches GIO's Trash. GIO reads HOME and XDG_DATA_HOME once per
// process, at its first use, so this sets both to a fresh folder before the first test runs and
// keeps them for the whole test program: no test ever touches this machine's own Trash.
// A test run again in a child process (rerun_test.h) gets a fresh folder of its own (an
// unprivileged child could not write its parent's), unless the re-running test chose its own
// XDG_DATA_HOME for the child: that choice stands.
// Include as "../../tests/support/trash_home.h" and call test_support::trash_home() in a test.

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace tandemix::test_support {

class TrashHome : public ::testing::Environment {
 public:
  static constexpr const char* kMarker = "TANDEMIX_TEST_TRASH_HOME";

  void SetUp() override {
    const char* marker = std::getenv(kMarker);
    const char* data = std::getenv("XDG_DATA_HOME");
    if (marker && data && std::string(marker) != data) {
      const char* home = std::getenv("HOME");
      home_ = home ? home : "";
      data_home_ = data;
      return;
    }
    folder_ = std::make_unique<TempFolder>();
    home_ = folder_->path();
    data_home_ = home_ + "/.local/share";
    std::filesystem::create_directories(data_home_);
    setenv("HOME", home_.c_str(), 1);
    setenv("XDG_DATA_HOME", data_home_.c_str(), 1);
    setenv(kMarker, data_home_.c_str(), 1);
  }
  void TearDown() override { folder_.reset(); }

  // The home folder and the data folder below it.
  const std::string& home() const { return home_; }
  const std::string& data_home() const { return data_home_; }
  // Where trashed items of the home folder's file system land.
  std::string trash_files() const { return data_home_ + "/Trash/files"; }
  // Empties the Trash, so that each test sees only its own items.
  void empty_trash() const {
    std::error_code ignored;
    std::filesystem::remove_all(data_home_ + "/Trash", ignored);
  }

 private:
  std::unique_ptr<TempFolder> folder_;
  std::string home_, data_home_;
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
