/*
 * Runs copy_file_local on a real file in a scratch folder while chosen system calls are replaced
 * by ones that fail, end early or set the cancel flag. The fixture prepares the source; its copy()
 * starts from the system's calls, adds counters, lets the case change them and installs the result
 * for one copy. A Fakes object carries the counts from the replaced calls back to the test, which
 * compares them with the waits, removals and syncs expected. Nothing really sleeps, so the retry
 * delays are checked by counting 100 ms steps.
 */
#include "jobs/file_data.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <map>
#include <string>

#include "jobs/copy_errors.h"
#include "jobs/copy_test_util.h"
#include "jobs/file_calls.h"
#include "../../tests/support/scratch_dir.h"

namespace tandemix {
namespace {

using copy_test::exists_entry;
using copy_test::read_file;
using copy_test::write_file;

// What the fake calls of one case count and share.
struct Fakes {
  // Set from inside a faked call and handed to copy_file_local, so a cancel falls at an exact
  // point of the copy.
  CancelFlag cancel;
  int range_calls = 0;
  int read_calls = 0;
  int unlinks = 0;
  int syncs = 0;
  int steps = 0;
  int cancel_at_step = 0;       // the wait step at which the cancel flag is set (0: never)
  std::map<int, int> waits;     // attempt (1-based) -> 100 ms steps slept after it
};

// Fails as a system call does: -1 with errno set just before the return, so that nothing in
// between can change it.
int fail_with(int err) {
  errno = err;
  return -1;
}

std::string outcome(const Status& status) { return status.ok() ? "ok" : status.error().text(); }

constexpr const char* kXattr = "user.tandemix-test";

class FileDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    content_.resize(3 * 1024 * 1024 + 777);
    // The values repeat every 251 bytes, which divides neither 4096 nor 1 MiB, so a block written
    // at the wrong place changes the content. The odd 777 bytes make the last block a partial one.
    for (std::size_t i = 0; i < content_.size(); ++i) content_[i] = static_cast<char>((i * 7919) % 251);
    write_file(src_, content_);
    ASSERT_EQ(chmod(src_.c_str(), 0664), 0);  // group-writable: more than the umask lets a new file have
    ASSERT_EQ(setxattr(src_.c_str(), kXattr, "v1", 2, 0), 0) << "the test folder needs user attributes";
    const timespec times[2] = {{1500000000, 111111111}, {1600000000, 123456789}};
    // Set after the content, since writing moves the modification time. The nanoseconds are not
    // round, so a copy that kept whole seconds or microseconds would show.
    ASSERT_EQ(utimensat(AT_FDCWD, src_.c_str(), times, 0), 0);
    // Another user's file, so that the copy has an owner to set (as root).
    if (geteuid() == 0) {
      ASSERT_EQ(chown(src_.c_str(), 65534, 65534), 0);
    }
  }

  // Runs the local copy with the system's calls changed by `fake`.
  Status copy(Fakes& fakes, const std::function<void(FileCalls&, Fakes&)>& fake) {
    FileCalls calls = system_file_calls();
    const FileCalls system = system_file_calls();
    calls.unlink = [&fakes, system](const char* path) {
      ++fakes.unlinks;
      return system.unlink(path);
    };
    calls.fsync = [&fakes, system](int fd) {
      ++fakes.syncs;
      return system.fsync(fd);
    };
    calls.read = [&fakes, system](int fd, void* buffer, size_t length) {
      ++fakes.read_calls;
      return system.read(fd, buffer, length);
    };
    calls.sleep = [&fakes](std::chrono::milliseconds step) {
      EXPECT_EQ(step, std::chrono::milliseconds(100));
      // The number of copy_file_range calls serves as the attempt number. That holds while each
      // failed attempt makes just one such call, as in the cases that expect waits.
      ++fakes.waits[fakes.range_calls];
      // The steps count from 1, so a cancel_at_step of 0 matches none of them.
      if (++fakes.steps == fakes.cancel_at_step) fakes.cancel.cancel();
    };
    const auto count_ranges = [&fakes](FileCalls& c) {
      auto inner = c.copy_file_range;
      c.copy_file_range = [&fakes, inner](int in, int out, size_t length) {
        ++fakes.range_calls;
        return inner(in, out, length);
      };
    };
    fake(calls, fakes);
    count_ranges(calls);
    // Has to live until copy_file_local has returned, since the copy reaches the replaced calls
    // through it.
    ScopedFileCalls scoped(std::move(calls));
    return copy_file_local(src_, dst_, fakes.cancel, nullptr);
  }

  // Declared before the paths, which are built from it: members are initialized in the order of
  // declaration.
  testing::ScratchDir scratch_;
  const std::string src_ = scratch_ / "source.bin";
  const std::string dst_ = scratch_ / "copy.bin";
  std::string content_;
};

struct Case {
  const char* fact;
  std::function<void(FileCalls&, Fakes&)> fake;
  std::string result;
  std::map<int, int> waits;  // attempt -> 100 ms steps
  int unlinks;
  bool buffered;       // the verified buffered copy wrote the file (it syncs)
  bool posix_kept;     // mode and nanosecond modification time as the source's
  bool xattr_kept;
  // Compared only when the test runs as root, because otherwise the source keeps the user's own id
  // and there is no foreign owner to carry over.
  bool owner_kept = false;
};

TEST_F(FileDataTest, AttemptsFallbacksAndRetries) {
  const auto nothing = [](FileCalls&, Fakes&) {};
  const auto range_fails = [](int err, int times) {
    return [err, times](FileCalls& c, Fakes& f) {
      auto real = c.copy_file_range;
      c.copy_file_range = [&f, real, err, times](int in, int out, size_t length) -> ssize_t {
        // With times = 2 the calls 1 and 2 fail and call 3 copies; a negative value fails on every
        // call.
        if (times < 0 || f.range_calls <= times) return fail_with(err);  // f counts this call already
        return real(in, out, length);
      };
    };
  };
  const auto times_refused = [](FileCalls& c, Fakes&) {
    c.futimens = [](int, const timespec*) { return fail_with(EPERM); };
  };
  // The unlink counts follow the attempts given up. Times refused: one with extended attributes
  // and one without give 2, and a buffered copy that then fails as well makes 3. An endless EINTR:
  // the first attempt and four retries give 5.
  const Case cases[] = {
      {"all metadata travels with the data", nothing, "ok", {}, 0, false, true, true, true},
      {"ETIMEDOUT twice, then success: waits of 500 and 1000 ms, the partial copy removed twice",
       range_fails(ETIMEDOUT, 2), "ok", {{1, 5}, {2, 10}}, 2, false, true, true, true},
      {"EDEADLK is no network error here and is not retried", range_fails(EDEADLK, -1),
       "Resource deadlock avoided (os error 35)", {}, 1, false, false, false},
      {"an EINTR that never ends fails after four retries, as an ordinary error",
       range_fails(EINTR, -1), "Interrupted system call (os error 4)",
       {{1, 5}, {2, 10}, {3, 20}, {4, 40}}, 5, false, false, false},
      {"refused extended attributes: again without them, mode and times kept",
       [](FileCalls& c, Fakes&) {
         // The second attempt leaves the extended attributes out and so does not meet this
         // refusal; one unlink stands for the first attempt.
         c.fsetxattr = [](int, const char*, const void*, size_t) { return fail_with(EOPNOTSUPP); };
       },
       "ok", {}, 1, false, true, false, true},
      {"a refused owner is ignored", [](FileCalls& c, Fakes&) {
         c.fchown = [](int, uid_t, gid_t) { return fail_with(EPERM); };
       }, "ok", {}, 0, false, true, true, false},
      {"metadata refused again: the buffered copy", times_refused, "ok", {}, 2, true, false, false},
      {"copy_file_range across file systems: read and write", range_fails(EXDEV, -1), "ok", {}, 0,
       false, true, true, true},
      {"a size that differs after the copy: rewritten by the buffered copy",
       [](FileCalls& c, Fakes& f) {
         auto real = c.copy_file_range;
         // The first call copies 1000 bytes and the next reports the end of the file, so the copy
         // looks finished and only the comparison of sizes can tell.
         c.copy_file_range = [&f, real](int in, int out, size_t) -> ssize_t {
           return f.range_calls == 1 ? real(in, out, 1000) : 0;
         };
       },
       "ok", {}, 1, true, false, false},
      {"a buffered copy that ends short",
       [times_refused](FileCalls& c, Fakes& f) {
         times_refused(c, f);
         auto real = c.read;
         // The wrapped read does the counting, so the first read passes with a count of 0 and
         // gives 1 MiB = 1048576 bytes; later ones report the end. Expected are 3 * 1048576 + 777
         // = 3146505.
         c.read = [&f, real](int fd, void* buffer, size_t length) -> ssize_t {
           return f.read_calls >= 1 ? 0 : real(fd, buffer, length);  // one block, then the end
         };
       },
       "unvollständiger Schreibvorgang: erwartet 3146505 Byte, geschrieben 1048576 Byte, Ziel "
       "1048576 Byte",
       {}, 3, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fact);
    // The cases share one destination, and a leftover copy would make the next one fail with
    // EEXIST. This is the system's own unlink, so it is not counted.
    unlink(dst_.c_str());
    Fakes fakes;
    const Status status = copy(fakes, c.fake);
    EXPECT_EQ(outcome(status), c.result);
    EXPECT_EQ(fakes.waits, c.waits);
    EXPECT_EQ(fakes.unlinks, c.unlinks);
    // A sync is the mark of the buffered copy: the other ways of copying are expected to make
    // none.
    EXPECT_EQ(fakes.syncs > 0, c.buffered);
    if (!status.ok()) {
      EXPECT_FALSE(is_cancellation(status.error()));
      EXPECT_FALSE(exists_entry(dst_)) << "a failed copy leaves nothing";
      continue;
    }
    EXPECT_EQ(read_file(dst_), content_);
    struct stat s {}, d {};
    ASSERT_EQ(stat(src_.c_str(), &s), 0);
    ASSERT_EQ(stat(dst_.c_str(), &d), 0);
    // (Reading the source moves its access time, so the modification time stands for both.)
    const bool posix_kept = (d.st_mode & 07777) == 0664 && d.st_mtim.tv_sec == s.st_mtim.tv_sec &&
                            d.st_mtim.tv_nsec == s.st_mtim.tv_nsec;
    EXPECT_EQ(posix_kept, c.posix_kept);
    char value[8] = {};
    // getxattr answers the length of the value, 2 for "v1", or -1 when the copy has no such
    // attribute.
    EXPECT_EQ(getxattr(dst_.c_str(), kXattr, value, sizeof value) == 2, c.xattr_kept);
    if (geteuid() == 0) {
      EXPECT_EQ(d.st_uid == 65534 && d.st_gid == 65534, c.owner_kept);
    }
  }
}

TEST_F(FileDataTest, CancelInTheThirdWaitEndsAfterOneStep) {
  Fakes fakes;
  // Steps 1 to 5 belong to the first wait and 6 to 15 to the second, so step 16 opens the third.
  fakes.cancel_at_step = 5 + 10 + 1;  // the first 100 ms step of the 2000 ms wait
  const Status status = copy(fakes, [](FileCalls& c, Fakes&) {
    c.copy_file_range = [](int, int, size_t) -> ssize_t { return fail_with(ETIMEDOUT); };
  });
  ASSERT_FALSE(status.ok());
  EXPECT_TRUE(is_cancellation(status.error()));
  EXPECT_EQ(status.error().text(), "cancelled");
  EXPECT_EQ(fakes.waits, (std::map<int, int>{{1, 5}, {2, 10}, {3, 1}}));
  // One removal per failed attempt, the third included: the cancelled wait leaves no partial file
  // behind.
  EXPECT_EQ(fakes.unlinks, 3);
  EXPECT_FALSE(exists_entry(dst_));
}

TEST_F(FileDataTest, CancelBetweenChunksAbandonsTheFile) {
  Fakes fakes;
  const Status status = copy(fakes, [](FileCalls& c, Fakes& f) {
    auto real = c.copy_file_range;
    c.copy_file_range = [&f, real](int in, int out, size_t) -> ssize_t {
      // The flag is set during the first chunk, which still succeeds. A range count of 1 then
      // shows that it was seen before a second chunk was asked for.
      f.cancel.cancel();
      return real(in, out, 4096);
    };
  });
  ASSERT_FALSE(status.ok());
  EXPECT_TRUE(is_cancellation(status.error()));
  EXPECT_EQ(fakes.range_calls, 1);
  EXPECT_FALSE(exists_entry(dst_));
}

TEST_F(FileDataTest, AnExistingDestinationIsNeitherWrittenNorRemoved) {
  write_file(dst_, "old");
  Fakes fakes;
  const Status status = copy(fakes, [](FileCalls&, Fakes&) {});
  EXPECT_EQ(outcome(status), "File exists (os error 17)");
  EXPECT_EQ(read_file(dst_), "old");
  // The cleanup after a failure must not touch a file this copy did not create, so no unlink may
  // be tried at all.
  EXPECT_EQ(fakes.unlinks, 0);
}

}  // namespace
}  // namespace tandemix
