// Object-storage drives against s3rver on 127.0.0.1, each figure against rclone with the same
// flags: run_job uploading 2,000 files of 4 KiB in 20 folders (4 transfers at once) against
// `rclone copyto` of the folder; run_job uploading and downloading a 256 MiB file against
// `rclone copyto`; list_dir of a folder of 5,000 objects against `rclone lsjson --no-mimetype`.
// Three alternating rounds each; prints one line per figure with the medians, their ratio and
// whether it meets the target (<= 1.1). Exits 1 when one does not, 2 on a failure.
//
// Usage: bench_object_storage   (no arguments; runs itself again in a D-Bus session of its own
// with a throwaway keyring for the profile's secret; everything goes to a new folder under
// $TMPDIR, default /var/tmp, which is removed afterwards)

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "object_storage_bench.h"
#include "browse/list_dir.h"
#include "jobs/copy_routes.h"
#include "jobs/run_copy_job.h"
#include "remote/keychain.h"
#include "remote/mount_registry.h"
#include "remote/object_storage_mount.h"
#include "remote/object_storage_rclone.h"
#include "remote/rclone_env.h"
#include "../tests/support/s3_server.h"

namespace {

namespace fs = std::filesystem;
using tandemix::bench::Clock;
using tandemix::bench::median;
using tandemix::bench::seconds_since;
using tandemix::bench::Bench;
using tandemix::bench::write_bytes;
namespace remote = tandemix::remote;

constexpr const char* kSessionMark = "TANDEMIX_BENCH_OBJECT_STORAGE_SESSION";
constexpr const char* kSecret = "S3RVER";

int fail(const std::string& why) {
  std::fprintf(stderr, "bench_object_storage: %s\n", why.c_str());
  return 2;
}

bool report(const char* what, const std::vector<double>& ours, const std::vector<double>& theirs, const char* tool) {
  return tandemix::bench::report("object_storage", 1.1, what, ours, theirs, tool);
}

int measure(const std::string& dir) {
  tandemix::test_support::BackgroundServer server = tandemix::test_support::serve_s3(dir + "/s3", {"alpha"});
  if (!server.ok()) return fail("s3rver does not answer: " + server.log());
  remote::ObjectStorageProfile profile;
  profile.id = "bench";
  profile.name = "Bench";
  profile.endpoint = tandemix::test_support::s3_endpoint(server);
  profile.region = "us-east-1";
  profile.access_key = "S3RVER";
  profile.container = "alpha";
  profile.parallel_transfers = 4;
  if (!remote::save_object_storage_secret(profile.id, kSecret)) return fail("the keyring does not take the secret");
  auto drive = remote::mount_object_storage_profile(profile, kSecret);
  if (!drive) return fail("the drive cannot be registered: " + drive.error().text());
  Bench bench("bench_object_storage", profile, kSecret, drive.value());

  // 2,000 files of 4 KiB in 20 folders, uploaded as one folder.
  const std::string tree = dir + "/tree";
  for (int f = 0; f < 20; ++f) {
    fs::create_directories(tree + "/folder-" + std::to_string(f));
    for (int i = 0; i < 100; ++i) {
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
    met &= report("run_job upload of 2,000 files of 4 KiB in 20 folders", ours, theirs, "rclone copyto");
  }
  {
    std::vector<double> ours, theirs;
    for (int round = 0; round < 3; ++round) {
      theirs.push_back(bench.rclone(bench.copyto(big, "TANDEMIX:alpha/theirs.bin")));
      ours.push_back(bench.run_job(big, bench.drive() + "/ours.bin"));
    }
    met &= report("run_job upload of a 256 MiB file", ours, theirs, "rclone copyto");
  }
  {
    std::vector<double> ours, theirs;
    for (int round = 0; round < 3; ++round) {
      theirs.push_back(bench.rclone(bench.copyto("TANDEMIX:alpha/theirs.bin", dir + "/theirs-down.bin")));
      ours.push_back(bench.run_job(bench.drive() + "/ours.bin", dir + "/ours-down.bin"));
    }
    met &= report("run_job download of a 256 MiB file", ours, theirs, "rclone copyto");
  }
  {
    // 5,000 objects in one folder, put there by rclone many at a time.
    const std::string flat = dir + "/flat";
    fs::create_directories(flat);
    for (int i = 0; i < 5000; ++i) {
      if (!write_bytes(flat + "/object-" + std::to_string(i) + ".txt", 16)) return fail("cannot write the objects");
    }
    bench.rclone({"copy", flat, "TANDEMIX:alpha/flat", "--transfers", "16", "--checkers", "16"});
    std::vector<double> ours, theirs;
    size_t listed = 0;
    // Which side lists first alternates: the server answers a listing right after another one
    // at its own pace, and neither side should always get that turn.
    for (int round = 0; round < 4; ++round) {
      const auto list_theirs = [&] {
        theirs.push_back(bench.rclone({"lsjson", "--no-mimetype", "--contimeout", "15s", "--timeout", "2m",
                                       "--retries", "2", "TANDEMIX:alpha/flat"}));
      };
      if (round % 2 == 0) list_theirs();
      const auto start = Clock::now();
      auto listing = tandemix::list_dir(bench.drive() + "/flat", true);
      ours.push_back(seconds_since(start));
      listed = listing ? listing.value().entries.size() : 0;
      if (listed != 5000) return fail("list_dir listed " + std::to_string(listed) + " objects, not 5000");
      if (round % 2 == 1) list_theirs();
    }
    met &= report("list_dir of 5,000 objects", ours, theirs, "rclone lsjson");
  }
  return met ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  (void)argv;
  tandemix::bench::take_no_arguments(argc, "bench_object_storage");
  if (const char* home = std::getenv(kSessionMark)) {
    setenv("RCLONE_CONFIG", "", 1);
    // s3rver answers the check after an upload before the object is complete on its disk
    // ("sizes differ 4096 vs 0" under parallel uploads); both sides skip that check alike.
    setenv("RCLONE_S3_NO_HEAD", "true", 1);
    return measure(std::string(home) + "/work");
  }
  const std::string made = tandemix::bench::make_own_folder("tx-bench-object-storage");
  return tandemix::bench::rerun_in_keyring_session("bench_object_storage", kSessionMark, made);
}
