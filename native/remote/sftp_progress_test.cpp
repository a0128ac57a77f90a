/*
 * Feeds the parser hand-written client output and compares the complete list of events, so an
 * extra, missing or misplaced report fails too. A recorder turns each event into a short string.
 * The cases cover weighting by size, files without bytes, markers that skip ahead or stand in
 * echoed commands, and lines beyond the length limit.
 */
#include "remote/sftp_progress.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "remote/sftp_batch.h"

namespace tandemix::remote {
namespace {

using ::testing::ElementsAre;

// What the parser reported, as "p25" and "f:<path>".
struct Recorder {
  std::vector<std::string> events;
  SftpProgress sink() {
    // The callback points back to the recorder, which therefore has to outlive the parser using
    // it.
    return [this](const SftpProgressEvent& e) {
      events.push_back(e.kind == SftpProgressEvent::Kind::Percent ? "p" + std::to_string(e.percent) : "f:" + e.path);
    };
  }
};

std::vector<SftpTransferEntry> files(std::vector<std::uint64_t> sizes) {
  std::vector<SftpTransferEntry> out;
  // The index becomes the path, so "f:/l/1" in an expectation is the second file.
  for (size_t i = 0; i < sizes.size(); ++i) out.push_back({"/l/" + std::to_string(i), sizes[i], ""});
  return out;
}

std::string marker(int n) { return "__TANDEMIX_FILE_DONE_" + std::to_string(n) + "__\r\n"; }

TEST(SftpOutputParser, PercentagesFollowBytesAndNeverFall) {
  Recorder r;
  SftpOutputParser p(files({100, 0, 300}), r.sink());
  p.feed("sftp> put a\r\nfoo   40%  40KB 1.0MB/s 00:00 ETA\r");  // first file at 40: 10
  p.feed(marker(0));
  // The second file is empty: it is confirmed, but the overall value stays at 25 and is not sent
  // again.
  p.feed(marker(1));
  p.feed("big   50%  150KB  1.0KB/s   00:00 ETA\r");
  p.feed("big   10%\r");  // lower: nothing
  p.feed("big  101%\r");  // not a percentage
  // All 400 bytes are done, yet the report stops at 99; the 100 comes from report_percent below.
  p.feed(marker(2));
  p.finish();
  p.confirm_all();
  p.report_percent(100);
  EXPECT_THAT(r.events, ElementsAre("p10", "f:/l/0", "p25", "f:/l/1", "p62", "f:/l/2", "p99", "p100"));
}

TEST(SftpOutputParser, EmptyFilesCountByThirdsAndStayBelowHundred) {
  Recorder r;
  SftpOutputParser p(files({0, 0, 0}), r.sink());
  p.feed(marker(0) + marker(1) + marker(2));
  EXPECT_THAT(r.events, ElementsAre("f:/l/0", "p33", "f:/l/1", "p66", "f:/l/2", "p99"));
}

TEST(SftpOutputParser, MarkersConfirmInOrderAndEchoLinesCount) {
  Recorder r;
  SftpOutputParser p(files({0, 0, 0, 0, 0}), r.sink());
  p.feed(marker(2));
  EXPECT_THAT(r.events, ElementsAre("f:/l/0", "f:/l/1", "f:/l/2", "p60"));
  r.events.clear();
  // The echoed command contains the marker text itself and confirms file 3 just as the printed
  // marker would.
  p.feed("sftp> !printf '__TANDEMIX_FILE_DONE_3__\\n' >&2\r\n");
  p.feed("__TANDEMIX_FILE_DONE_+4__");  // unfinished until finish()
  EXPECT_THAT(r.events, ElementsAre("f:/l/3", "p80"));
  p.finish();
  EXPECT_EQ(p.files_done(), 5u);
  r.events.clear();
  p.feed("__TANDEMIX_FILE_DONE_x9__ 50%\n");  // unreadable marker: read as a percentage line
  // All five files are done, so 50% works out as (500 + 50) / 5 = 110, is capped to 99 and is no
  // rise.
  EXPECT_TRUE(r.events.empty());
}

TEST(SftpOutputParser, OverlongLineKeepsItsLastPart) {
  Recorder lost, kept;
  SftpOutputParser a(files({0, 0}), lost.sink());
  a.feed("__TANDEMIX_FILE_DONE_0__" + std::string(9000, 'x') + "\n");
  EXPECT_TRUE(lost.events.empty());  // the marker was in the dropped front
  SftpOutputParser b(files({0, 0}), kept.sink());
  // The buffer is cut to 4096 bytes when it reaches 8193; the marker arrives after that and stays
  // whole.
  b.feed(std::string(9000, 'x') + "__TANDEMIX_FILE_DONE_0__\n");
  EXPECT_THAT(kept.events, ElementsAre("f:/l/0", "p50"));
}

}  // namespace
}  // namespace tandemix::remote
