#pragma once
// For the tests of object-storage drives: s3rver (start()) or a Swift cluster (start_swift()) on
// 127.0.0.1, the recording rclone wrapper in the program table, a profile for the server and its
// secret in the test's own keyring. Call start() or start_swift() after
// TX_RERUN_IN_KEYRING_SESSION().

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../../tests/fakes/fake_program.h"
#include "../../tests/support/keyring_session.h"
#include "../../tests/support/s3_server.h"
#include "../../tests/support/swift_server.h"
#include "platform/program_paths.h"
#include "remote/keychain.h"
#include "remote/object_storage_mount.h"
#include "remote/object_storage_profile.h"
#include "remote/object_storage_rclone.h"
#include "remote/remote_test_support.h"

namespace tandemix::remote::testing {

class ObjectStorageTest : public RemoteDriveTest {
 protected:
  void start(const std::vector<std::string>& buckets = {"alpha"}) {
    server_ = test_support::serve_s3(tmp_ / "s3", buckets);
    ASSERT_TRUE(server_.ok()) << server_.log();
    std::filesystem::create_directories(tmp_ / "bin");
    rclone_ = std::make_unique<ScopedProgramOverride>(Program::Rclone, test_support::make_recording_rclone(tmp_ / "bin"));
    ASSERT_TRUE(save_object_storage_secret("p1", "S3RVER"));
  }
  // A Swift cluster with the containers `containers`, the profile's password "swift-pw" in the
  // keyring; profile() is then a Swift profile signing in with temporary auth v1.
  void start_swift(const std::vector<std::string>& containers = {"alpha"}) {
    swift_ = true;
    secret_ = "swift-pw";
    server_ = test_support::serve_swift(tmp_ / "swift", secret_);
    ASSERT_TRUE(server_.ok()) << server_.log();
    std::filesystem::create_directories(tmp_ / "bin");
    rclone_ = std::make_unique<ScopedProgramOverride>(Program::Rclone, test_support::make_recording_rclone(tmp_ / "bin"));
    ASSERT_TRUE(save_object_storage_secret("p1", secret_));
    for (const auto& container : containers) {
      const ChildOutcome made = rclone({"mkdir", "TANDEMIX:" + container});
      ASSERT_TRUE(made.succeeded()) << made.err;
    }
  }
  // The profile's secret: the S3 secret key or the Swift password.
  const std::string& secret() const { return secret_; }
  // What each rclone call received, oldest first.
  std::vector<fakes::RecordedCall> rclone_calls() const { return fakes::FakeProgram(tmp_ / "bin", "rclone-calls").calls(); }
  void record_rclone_env(const std::vector<std::string>& names) const {
    fakes::FakeProgram(tmp_ / "bin", "rclone-calls").record_env(names);
  }
  ObjectStorageProfile profile(const std::string& container = "alpha") const {
    ObjectStorageProfile p;
    p.id = "p1";
    p.name = "Photos";
    p.container = container;
    if (swift_) {
      p.protocol = ObjectStorageProtocol::Swift;
      p.endpoint = test_support::swift_endpoint(server_);
      p.username = test_support::kSwiftUser;
      p.swift_project = test_support::kSwiftProject;
      p.swift_identity_path = test_support::kSwiftIdentityPath;
      return p;
    }
    p.endpoint = test_support::s3_endpoint(server_);
    p.region = "us-east-1";
    p.access_key = "S3RVER";
    return p;
  }
  // Registers the profile and answers its folder (empty when that failed).
  std::string mount(const std::string& container = "alpha") {
    auto folder = mount_object_storage_profile(profile(container), secret_);
    EXPECT_TRUE(folder) << folder.error().text();
    return folder ? folder.value() : std::string();
  }
  // rclone run directly (not recorded) on "TANDEMIX:<path>" of the whole account.
  ChildOutcome rclone(std::vector<std::string> args, const std::string& input = "") const {
    ChildRequest request = object_storage_rclone_request("/usr/bin/rclone", profile(""), secret_, std::move(args));
    request.input = input;
    auto run = run_child(std::move(request));
    return run ? run.value() : ChildOutcome{ChildEnd::Exited, -1, "", "not started"};
  }
  // Writes an object ("alpha/dir/name.txt").
  // Under load rclone's put to s3rver now and then ends with "sizes differ" (seen while other
  // suites ran); the fixture's own setup tries again rather than fail the test it prepares.
  void put(const std::string& key, const std::string& content) const {
    ChildOutcome done = rclone({"rcat", "TANDEMIX:" + key}, content);
    for (int attempt = 1; attempt < 3 && !done.succeeded(); ++attempt) done = rclone({"rcat", "TANDEMIX:" + key}, content);
    ASSERT_TRUE(done.succeeded()) << done.err;
  }
  // An object's bytes; empty when it cannot be read.
  std::string cat(const std::string& key) const { return rclone({"cat", "TANDEMIX:" + key}).out; }

  test_support::BackgroundServer server_;
  std::unique_ptr<ScopedProgramOverride> rclone_;
  bool swift_ = false;
  std::string secret_ = "S3RVER";
};

}  // namespace tandemix::remote::testing
