// Copies to remote drives against the tools they drive, servers on 127.0.0.1:
// - the rclone route (one folder item through run_copy_job to the program's own WebDAV drive,
//   `rclone serve webdav` over HTTPS): 2,000 files of 1-16 KiB in 20 folders plus one 256 MiB
//   file, against `rclone copy` with the same arguments; target <= 1.1x;
// - the direct SFTP upload (run_sftp_transfer, `rclone serve sftp`): 300 files of 64 KiB-1 MiB
//   plus one 200 MiB file, against `sftp -b` with the same puts and no markers; target <= 1.2x;
//   the 2,000 small files over SFTP are printed without a target (one local shell per marker);
// - the rclone route to an SMB drive (Samba's smbd, private configuration; needs root): 500 files
//   of 1-64 KiB in 10 folders plus one 128 MiB file, against `rclone copy` with the same
//   arguments; target <= 1.2x.
// After a warm-up, medians of five alternating rounds, each into a fresh folder on the server.
// Exits 1 when a target is missed, 2 on a failure.
//
// Usage: bench_remote_copy   (no arguments; everything goes to a new folder under $TMPDIR,
// default /var/tmp, which is removed afterwards)

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include "bench_support.h"
#include "webdav_drive.h"
#include "jobs/copy_routes.h"
#include "platform/child_handle.h"
#include "jobs/rclone_route.h"
#include "jobs/run_copy_job.h"
#include "platform/random_text.h"
#include "remote/host_keys.h"
#include "remote/known_hosts.h"
#include "remote/mount_registry.h"
#include "remote/rclone_env.h"
#include "remote/rclone_run.h"
#include "remote/sftp_batch.h"
#include "remote/sftp_login.h"
#include "remote/sftp_transfer.h"
#include "../tests/support/drive_record.h"
#include "../tests/support/loopback_servers.h"
#include "../tests/support/smb_server.h"

namespace {

namespace fs = std::filesystem;
using namespace tandemix;
using bench::Clock;
using bench::median;
using bench::seconds_since;
using bench::time_tool;

constexpr const char* kName = "remote_copy";

int fail(const std::string& why) {
  std::fprintf(stderr, "bench_remote_copy: %s\n", why.c_str());
  std::exit(2);
}

void write_file(const std::string& path, size_t size) {
  static const std::string block = [] {
    std::string b(1 << 20, '\0');
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>((i * 2654435761u) >> 11);
    return b;
  }();
  std::ofstream out(path, std::ios::binary);
  for (size_t left = size; left > 0;) {
    const size_t n = std::min(left, block.size());
    out.write(block.data(), static_cast<std::streamsize>(n));
    left -= n;
  }
  if (!out) fail("cannot write " + path);
}

// `count` files of sizes between `smallest` and `largest` in `folders` folders, and one big one.
void make_tree(const std::string& root, int count, int folders, size_t smallest, size_t largest, size_t big) {
  for (int i = 0; i < count; ++i) {
    const std::string folder = root + "/folder-" + std::to_string(i % folders);
    fs::create_directories(folder);
    write_file(folder + "/file-" + std::to_string(i), smallest + (largest - smallest) * static_cast<size_t>(i % 97) / 96);
  }
  if (big > 0) write_file(root + "/big.bin", big);
}

// Ours and theirs alternating after a warm-up of each, every run into a new folder on the
// server (its name handed over), so that nothing is skipped as already there.
std::pair<double, double> rounds(const std::function<double(const std::string&)>& ours,
                                 const std::function<double(const std::string&)>& theirs) {
  int n = 0;
  const auto next = [&] { return "target-" + std::to_string(++n); };
  ours(next());
  theirs(next());
  std::vector<double> a, b;
  for (int round = 0; round < 5; ++round) {
    b.push_back(theirs(next()));
    a.push_back(ours(next()));
  }
  return {median(a), median(b)};
}

// One folder item through run_copy_job to the drive of `spec` against `rclone copy` with the same
// arguments, from `source`; `target_root` is the drive's root as rclone names it.
std::pair<double, double> rclone_route_rounds(const std::string& dir, const remote::RemoteSpec& spec,
                                              const std::string& rclone, const std::string& obscured,
                                              const std::string& source, const std::string& target_root) {
  const std::string drive = dir + "/drive-" + std::string(remote::protocol_json_name(spec.protocol));
  fs::create_directories(drive);
  remote::lock_mount_registry().records().clear();
  test_support::register_drive_record(drive, spec, obscured);

  const CopyRoutes routes = program_copy_routes();
  const auto ours = [&](const std::string& target) {
    const auto start = Clock::now();
    const auto error = run_copy_job(CopyJob{"bench", JobKind::Copy, {JobItem{source, drive + "/" + target, false}}, {}},
                                    CancelFlag(), [](const JobProgress&) {}, routes);
    if (error) fail("the copy failed: " + *error);
    return seconds_since(start);
  };
  const auto theirs = [&](const std::string& target) {
    ChildRequest copy = remote::rclone_request(rclone, rclone_copy_args(true, source, target_root + target, false, false),
                                               remote::build_remote_rclone_env(spec, obscured));
    return time_tool(copy.program, copy.args, copy.env);
  };
  return rounds(ours, theirs);
}

bool rclone_route(const std::string& dir) {
  const std::string served = dir + "/dav";
  fs::create_directories(served);
  const std::string source = dir + "/rclone-source";
  make_tree(source, 2000, 20, 1 << 10, 16 << 10, size_t{256} << 20);
  const bench::WebdavDrive webdav = bench::serve_webdav_drive(served, dir, test_support::DiskChanges::Cached);
  if (!webdav.server.ok()) fail("rclone serve webdav does not answer: " + webdav.server.log());
  const auto [a, b] = rclone_route_rounds(dir, webdav.spec, webdav.rclone, webdav.obscured, source, "TANDEMIX:");
  bench::info(kName, "rclone route", std::to_string(a) + " s");
  bench::info(kName, "rclone copy", std::to_string(b) + " s");
  return bench::figure(kName, "rclone route ratio", a / b, "x", 1.1);
}

bool smb_route(const std::string& dir) {
  if (geteuid() != 0) {
    bench::info(kName, "SMB route", "skipped as non-root: smbd needs root");
    return true;
  }
  const std::string source = dir + "/smb-source";
  make_tree(source, 500, 10, 1 << 10, 64 << 10, size_t{128} << 20);
  const std::string password = random_hex(12);
  test_support::BackgroundServer server =
      test_support::serve_smbd(dir + "/samba", "Share", dir + "/smb-share", "bench", password);
  if (!server.ok()) fail("smbd does not answer: " + server.log());
  remote::RemoteSpec spec;
  spec.protocol = remote::RemoteProtocol::Smb;
  spec.host = "127.0.0.1";
  spec.port = static_cast<std::uint16_t>(server.port());
  spec.username = "bench";
  spec.path = "Share";
  const std::string rclone = remote::find_rclone_binary().value();
  const std::string obscured = remote::obscure_password(rclone, password).value();
  const auto [a, b] = rclone_route_rounds(dir, spec, rclone, obscured, source, "TANDEMIX:Share/");
  bench::info(kName, "SMB route", std::to_string(a) + " s");
  bench::info(kName, "rclone copy to SMB", std::to_string(b) + " s");
  return bench::figure(kName, "SMB route ratio", a / b, "x", 1.2);
}

// The same puts as the transfer's batch, without its marker lines.
std::string plain_batch(const std::string& source, const std::string& remote_path) {
  auto batch = remote::build_sftp_batch("", source, remote_path, false, getpid());
  if (!batch) fail("cannot build the batch: " + batch.error().text());
  std::string text;
  std::istringstream lines(batch.value().text);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] != '!') text += line + "\n";
  }
  return text;
}

bool sftp_route(const std::string& dir) {
  const std::string served = dir + "/sftp";
  fs::create_directories(served);
  const std::string mixed = dir + "/sftp-source";
  make_tree(mixed, 300, 10, 64 << 10, 1 << 20, size_t{200} << 20);
  const std::string small = dir + "/sftp-small";
  make_tree(small, 2000, 20, 1 << 10, 16 << 10, 0);
  const std::string password = random_hex(12);
  test_support::BackgroundServer server = test_support::serve_rclone_sftp(
      served, "bench", password, test_support::make_ssh_key(dir + "/host_key", "ed25519"));
  if (!server.ok()) fail("rclone serve sftp does not answer: " + server.log());
  const auto port = static_cast<std::uint16_t>(server.port());
  auto keys = remote::remote_host_keys("127.0.0.1", port);
  if (!keys || !remote::remote_trust_host("127.0.0.1", port, keys.value().fingerprints)) fail("cannot trust the host");
  const std::string known_hosts = remote::known_hosts_file().value();
  const std::string askpass = remote::write_askpass_script().value();
  remote::RemoteSpec spec;
  spec.protocol = remote::RemoteProtocol::Sftp;
  spec.host = "127.0.0.1";
  spec.port = port;
  spec.username = "bench";

  const auto ours_for = [&](const std::string& source) {
    return [&, source](const std::string& target) {
      remote::SftpTransferRequest request;
      request.spec = spec;
      request.source = source;
      request.remote_path = target;
      request.known_hosts = known_hosts;
      request.askpass = askpass;
      request.password = password;
      request.progress = [](const remote::SftpProgressEvent&) {};
      const auto start = Clock::now();
      auto sent = remote::run_sftp_transfer(request);
      const double secs = seconds_since(start);
      if (request.batch_file) fs::remove(*request.batch_file);
      if (!sent) fail("the SFTP upload failed: " + sent.error().text());
      return secs;
    };
  };
  // sftp -b allows no password prompt: it runs over a control master of its own, logged in once.
  const std::string socket = dir + "/bench-master.sock";
  ChildRequest master_request;
  master_request.program = "/usr/bin/ssh";
  master_request.args = {"-N", "-M", "-S", socket, "-p", std::to_string(port), "-o", "StrictHostKeyChecking=yes",
                         "-o", "UserKnownHostsFile=" + known_hosts, "-o", "GlobalKnownHostsFile=/dev/null",
                         "bench@127.0.0.1"};
  master_request.env = {{"SSH_ASKPASS", askpass}, {"SSH_ASKPASS_REQUIRE", "force"}, {"DISPLAY", "bench"},
                        {std::string(remote::kAskpassPasswordVariable), password}};
  auto master = ChildHandle::start(std::move(master_request));
  if (!master) fail("ssh does not start");
  for (int i = 0; i < 400 && !fs::exists(socket); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (!fs::exists(socket)) fail("the ssh control master does not log in");
  const auto theirs_for = [&](const std::string& source) {
    return [&, source](const std::string& target) {
      const std::string batch = dir + "/plain-batch";
      std::ofstream(batch) << plain_batch(source, target);
      return time_tool("/usr/bin/sftp",
                       {"-b", batch, "-P", std::to_string(port), "-o", "ControlPath=" + socket, "-o",
                        "StrictHostKeyChecking=yes", "-o", "UserKnownHostsFile=" + known_hosts, "-o",
                        "GlobalKnownHostsFile=/dev/null", "bench@127.0.0.1"});
    };
  };
  const auto [a, b] = rounds(ours_for(mixed), theirs_for(mixed));
  bench::info(kName, "SFTP route", std::to_string(a) + " s");
  bench::info(kName, "sftp -b", std::to_string(b) + " s");
  const bool met = bench::figure(kName, "SFTP route ratio", a / b, "x", 1.2);
  const auto [c, d] = rounds(ours_for(small), theirs_for(small));
  master.value().kill();
  master.value().wait_for(std::chrono::seconds(3));
  bench::info(kName, "SFTP 2,000 small files", std::to_string(c) + " s against " + std::to_string(d) + " s, ratio " +
                                                   std::to_string(c / d) + "x (no target)");
  return met;
}

}  // namespace

int main(int argc, char** argv) {
  (void)argv;
  bench::take_no_arguments(argc, "bench_remote_copy");
  const std::string dir = bench::make_own_folder("tx-bench-remote-copy");
  if (!bench::use_data_and_certificate_in(dir)) fail("openssl cannot make a certificate");
  const bool rclone_met = rclone_route(dir);
  const bool sftp_met = sftp_route(dir);
  const bool smb_met = smb_route(dir);
  return rclone_met && sftp_met && smb_met ? 0 : 1;
}
