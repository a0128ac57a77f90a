// Uploads to a Swift drive against a one-node Swift cluster on 127.0.0.1 (temporary auth v1),
// each figure against `rclone copyto` with the same flags: run_job uploading 500 files of 4 KiB
// in 10 folders (4 transfers at once), and a 256 MiB file. Three alternating rounds each; prints
// one line per figure with the medians, their ratio and whether it meets the target (<= 1.2).
// Exits 1 when one does not, 2 on a failure.
//
// Usage: bench_swift_upload   (no arguments; runs itself again in a D-Bus session of its own
// with a throwaway keyring for the profile's password; everything goes to a new folder under
// $TMPDIR, default /var/tmp, which must take user xattrs, and is removed afterwards)

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "object_storage_bench.h"
#include "remote/keychain.h"
#include "remote/object_storage_mount.h"
#include "../tests/support/swift_server.h"

namespace {

namespace fs = std::filesystem;
using tandemix::bench::Bench;
using tandemix::bench::write_bytes;
namespace remote = tandemix::remote;
namespace support = tandemix::test_support;

constexpr const char* kSessionMark = "TANDEMIX_BENCH_SWIFT_UPLOAD_SESSION";
constexpr const char* kPassword = "bench-swift-pw";

int fail(const std::string& why) {
  std::fprintf(stderr, "bench_swift_upload: %s\n", why.c_str());
  return 2;
}

bool report(const char* what, const std::vector<double>& ours, const std::vector<double>& theirs) {
  return tandemix::bench::report("swift_upload", 1.2, what, ours, theirs, "rclone copyto");
}

int measure(const std::string& dir) {
  support::BackgroundServer server = support::serve_swift(dir + "/swift", kPassword);
  if (!server.ok()) return fail("the Swift cluster does not answer: " + server.log());
  remote::ObjectStorageProfile profile;
  profile.id = "bench";
  profile.name = "Bench";
  profile.protocol = remote::ObjectStorageProtocol::Swift;
  profile.endpoint = support::swift_endpoint(server);
  profile.username = support::kSwiftUser;
  profile.swift_project = support::kSwiftProject;
  profile.swift_identity_path = support::kSwiftIdentityPath;
  profile.container = "alpha";
  profile.parallel_transfers = 4;
  if (!remote::save_object_storage_secret(profile.id, kPassword)) return fail("the keyring does not take the password");
  remote::ObjectStorageProfile account = profile;
  account.container = "";
  Bench("bench_swift_upload", account, kPassword, "").rclone({"mkdir", "TANDEMIX:alpha"});
  auto drive = remote::mount_object_storage_profile(profile, kPassword);
  if (!drive) return fail("the drive cannot be registered: " + drive.error().text());
  Bench bench("bench_swift_upload", profile, kPassword, drive.value());

  const std::string tree = dir + "/tree";
  for (int f = 0; f < 10; ++f) {
    fs::create_directories(tree + "/folder-" + std::to_string(f));
    for (int i = 0; i < 50; ++i) {
      if (!write_bytes(tree + "/folder-" + std::to_string(f) + "/file-" + std::to_string(i), 4096)) {
        return fail("cannot write the tree");
      }
    }
  }
  const std::string big = dir + "/big.bin";
  if (!write_bytes(big, 256u << 20)) return fail("cannot write the large file");

  bool met = true;
  {
    std::vector<double> ours, theirs;
    for (int round = 0; round < 3; ++round) {
      theirs.push_back(bench.rclone(bench.copyto(tree, "TANDEMIX:alpha/theirs-tree")));
      ours.push_back(bench.run_job(tree, bench.drive() + "/ours-tree"));
    }
    met &= report("run_job upload of 500 files of 4 KiB in 10 folders", ours, theirs);
  }
  {
    std::vector<double> ours, theirs;
    for (int round = 0; round < 3; ++round) {
      theirs.push_back(bench.rclone(bench.copyto(big, "TANDEMIX:alpha/theirs.bin")));
      ours.push_back(bench.run_job(big, bench.drive() + "/ours.bin"));
    }
    met &= report("run_job upload of a 256 MiB file", ours, theirs);
  }
  return met ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  (void)argv;
  tandemix::bench::take_no_arguments(argc, "bench_swift_upload");
  if (const char* home = std::getenv(kSessionMark)) {
    setenv("RCLONE_CONFIG", "", 1);
    return measure(std::string(home) + "/work");
  }
  const std::string made = tandemix::bench::make_own_folder("tx-bench-swift-upload");
  return tandemix::bench::rerun_in_keyring_session("bench_swift_upload", kSessionMark, made);
}
