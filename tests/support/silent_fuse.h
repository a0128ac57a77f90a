#pragma once
// Test helper: a FUSE drive whose server never answers. Everything that touches a name below it
// waits in the kernel until the drive is released; then it fails with "not connected". Needs
// root in a private mount namespace (TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE).
// Include as "../../tests/support/silent_fuse.h".

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <string>

namespace tandemix::test_support {

class SilentFuse {
 public:
  // Mounts the drive on `folder` (made if missing); ok() tells whether that worked.
  explicit SilentFuse(std::string folder) : folder_(std::move(folder)) {
    std::error_code ignored;
    std::filesystem::create_directories(folder_, ignored);
    fd_ = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fd_ < 0) return;
    const std::string options = "fd=" + std::to_string(fd_) + ",rootmode=40000,user_id=0,group_id=0";
    mounted_ = ::mount("silent", folder_.c_str(), "fuse.silent", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    if (!mounted_) release();
  }
  ~SilentFuse() {
    release();
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  SilentFuse(const SilentFuse&) = delete;
  SilentFuse& operator=(const SilentFuse&) = delete;

  bool ok() const { return mounted_; }
  const std::string& folder() const { return folder_; }
  std::string operator/(const std::string& name) const { return folder_ + "/" + name; }

  // The server goes away: every waiting and later access fails at once. Any thread, any number
  // of times.
  void release() {
    std::lock_guard<std::mutex> lock(mu_);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  std::string folder_;
  std::mutex mu_;
  int fd_ = -1;
  bool mounted_ = false;
};

}  // namespace tandemix::test_support
