// Packing and unpacking followed as a job: the events they send and where a cancel stops them.
#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>

#include "browse/zip_pack.h"
#include "browse/zip_progress.h"
#include "browse/zip_unpack.h"
#include "../../tests/support/temp_folder.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kTreeFiles = 400;

// Every name directly in the folder.
std::set<std::string> names_in(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

std::string random_bytes(std::size_t n) {
  std::mt19937 gen(7);
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(gen());
  return out;
}

// Counts the files opened in one folder (not the folder itself), as the kernel saw them.
class OpenCounter {
 public:
  explicit OpenCounter(const std::string& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    inotify_add_watch(fd_, folder.c_str(), IN_OPEN);
  }
  ~OpenCounter() { close(fd_); }
  int files_opened() {
    alignas(inotify_event) char buffer[64 * 1024];
    while (true) {
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) return opened_;
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len > 0 && !(event->mask & IN_ISDIR)) ++opened_;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

 private:
  int fd_;
  int opened_ = 0;
};

// The run's events; `cancel_when` sets the run's flag from within the event that matches it, so
// the run meets the set flag at its very next entry or chunk.
struct Recorder {
  CancelFlag flag;
  std::function<bool(const JobProgress&)> cancel_when = [](const JobProgress&) { return false; };
  std::vector<JobProgress> events;
  std::optional<std::size_t> cancelled_at;  // index of the event that cancelled

  ZipProgress progress() {
    // A clock a second further at every look lets every report through, so the test sees each.
    auto ticks = std::make_shared<int>(0);
    return ZipProgress("job-1", flag, [this](const JobProgress& event) {
      events.push_back(event);
      if (!cancelled_at && cancel_when(event)) {
        cancelled_at = events.size() - 1;
        flag.cancel();
      }
    }, [ticks] { return Clock::time_point(std::chrono::seconds(++*ticks)); });
  }
  std::size_t events_after_cancel() const { return cancelled_at ? events.size() - 1 - *cancelled_at : 0; }
};

class ZipJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(tree_);
    for (int i = 0; i < kTreeFiles; ++i) std::ofstream(tree_ + "/f" + std::to_string(i)) << "file " << i;
    std::ofstream(tree_ + "/big", std::ios::binary) << random_bytes(4 << 20);
  }
  test_support::TempFolder tmp_;
  const std::string tree_ = tmp_ / "tree";
  const std::string archive_ = tmp_ / "tree.zip";
  const std::string out_ = tmp_ / "out";
};

TEST_F(ZipJobTest, PackingAndUnpackingReportEveryFileAndTheBytesOfTheOneAtHand) {
  Recorder packing;
  ZipProgress pack_progress = packing.progress();
  ASSERT_EQ(zip_create({tree_}, archive_, pack_progress), std::nullopt);
  Recorder unpacking;
  ZipProgress unpack_progress = unpacking.progress();
  ASSERT_EQ(zip_extract(archive_, out_, unpack_progress), std::nullopt);
  for (const auto* run : {&packing, &unpacking}) {
    ASSERT_FALSE(run->events.empty());
    const JobProgress& last = run->events.back();
    EXPECT_EQ(last.done, kTreeFiles + 1u);
    EXPECT_EQ(last.files_done, kTreeFiles + 1u);
    EXPECT_EQ(last.total, kTreeFiles + 1u);
    EXPECT_FALSE(last.finished);  // the command sends the final event
    bool big_bytes = false;
    for (const JobProgress& event : run->events) {
      EXPECT_EQ(event.job_id, "job-1");
      EXPECT_LE(event.done, event.total);
      if (event.file_progress && event.current.ends_with("big") && event.file_progress->bytes_done > 0u &&
          event.file_progress->bytes_done < (4u << 20) && event.file_progress->bytes_total == (4u << 20)) {
        big_bytes = true;
      }
    }
    EXPECT_TRUE(big_bytes) << "no event showed the big file part-way";
  }
  EXPECT_EQ(fs::file_size(out_ + "/tree/big"), 4u << 20);
}

// Packing: a cancel before the start, during the walk and part-way through a file each stop the
// run there: it reads few of the tree's files and leaves neither archive nor temporary file.
TEST_F(ZipJobTest, ACancelledPackingStopsEarlyAndLeavesNothing) {
  struct Case {
    const char* name;
    bool before_start;
    std::function<bool(const JobProgress&)> cancel_when;
    int most_opened;
  };
  const Case cases[] = {
      {"before the start", true, [](const JobProgress&) { return false; }, 0},
      {"while walking", false, [](const JobProgress& e) { return e.total == 10; }, 0},
      {"after a few files", false, [](const JobProgress& e) { return e.files_done == 3; }, 4},
      {"part-way through the big file", false,
       [](const JobProgress& e) { return e.file_progress && e.current.ends_with("big") && e.file_progress->bytes_done > 0u; },
       kTreeFiles + 1},  // where the big file comes in the walk is the file system's choice
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder recorder;
    recorder.cancel_when = c.cancel_when;
    if (c.before_start) recorder.flag.cancel();
    OpenCounter opens(tree_);
    ZipProgress progress = recorder.progress();
    EXPECT_EQ(zip_create({tree_}, archive_, progress), std::string(kZipCancelledText));
    EXPECT_LE(opens.files_opened(), c.most_opened);
    EXPECT_EQ(recorder.events_after_cancel(), 0u);
    EXPECT_EQ(names_in(tmp_.path()), std::set<std::string>{"tree"});
  }
}

// Unpacking: a cancel between entries or part-way through a file leaves no file and no folder.
TEST_F(ZipJobTest, ACancelledUnpackingLeavesNoPartialFileAndNoFolder) {
  ASSERT_EQ(zip_create({tree_}, archive_), std::nullopt);
  struct Case {
    const char* name;
    std::function<bool(const JobProgress&)> cancel_when;
  };
  const Case cases[] = {
      {"before the first entry", [](const JobProgress& e) { return e.total > 0 && e.done == 0; }},
      {"after a few files", [](const JobProgress& e) { return e.files_done == 3; }},
      {"part-way through the big file",
       [](const JobProgress& e) { return e.file_progress && e.current.ends_with("big") && e.file_progress->bytes_done > 0u; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder recorder;
    recorder.cancel_when = c.cancel_when;
    ZipProgress progress = recorder.progress();
    EXPECT_EQ(zip_extract(archive_, out_, progress), std::string(kZipCancelledText));
    ASSERT_TRUE(recorder.cancelled_at) << "the run never reached the cancel point";
    EXPECT_EQ(recorder.events_after_cancel(), 0u);
    EXPECT_LT(recorder.events.back().files_done, kTreeFiles + 1u);
    EXPECT_EQ(names_in(tmp_.path()), (std::set<std::string>{"tree", "tree.zip"}));
  }
}

// Reports with nothing new pass at most every 125 ms; the first always goes.
TEST(ZipProgressTest, ReportsAtMostEvery125Ms) {
  Clock::time_point now{};
  std::vector<JobProgress> events;
  ZipProgress progress("job-1", CancelFlag(), [&](const JobProgress& e) { events.push_back(e); }, [&] { return now; });
  struct Step {
    std::chrono::milliseconds advance;
    bool sent;
  };
  const Step steps[] = {{std::chrono::milliseconds(0), true},  {std::chrono::milliseconds(124), false},
                        {std::chrono::milliseconds(1), true},  {std::chrono::milliseconds(-50), false},
                        {std::chrono::milliseconds(60), false}, {std::chrono::milliseconds(115), true}};
  for (const Step& step : steps) {
    now += step.advance;
    const std::size_t before = events.size();
    progress.end_file(true);
    EXPECT_EQ(events.size() - before, step.sent ? 1u : 0u) << "after " << step.advance.count() << " ms";
  }
  EXPECT_EQ(events.back().done, 6u);
  EXPECT_EQ(events.back().total, 6u);  // never below done, though no total was known
}

}  // namespace
}  // namespace tandemix
