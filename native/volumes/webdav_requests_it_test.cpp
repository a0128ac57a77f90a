// Requests against real servers on 127.0.0.1: rclone for what a WebDAV server does, the
// scripted server for what rclone will not do on demand.
#include <dirent.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "platform/program_paths.h"
#include "volumes/webdav_curl.h"
#include "volumes/webdav_lookup.h"
#include "volumes/webdav_requests.h"
#include "../../tests/support/temp_folder.h"
#include "../../tests/support/webdav_servers.h"

namespace tandemix::volumes {
namespace {

using test_support::TempFolder;

constexpr const char* kUser = "ann";
// The quote and the backslash are there on purpose: a login with this password succeeds only if
// both survive the quoting in the curl configuration.
constexpr const char* kPassword = "s3cr\"e\\t";

std::string base(int port) { return "http://127.0.0.1:" + std::to_string(port); }

// The curl processes that are children of this process.
int curl_children() {
  int count = 0;
  DIR* proc = opendir("/proc");
  while (dirent* entry = readdir(proc)) {
    // A process's stat file starts with its id, its name in parentheses, its state and its
    // parent's id. Entries whose file cannot be opened or parsed this way are passed over. A child
    // that has ended but has not been waited for still has its entry, so it counts too.
    std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
    std::string pid, comm, state;
    long ppid = 0;
    if (stat >> pid >> comm >> state >> ppid && ppid == getpid() && comm == "(curl)") ++count;
  }
  closedir(proc);
  return count;
}

// The order of the members matters: root_ is made from folder_, and both servers take paths inside
// it. Members are destroyed in reverse, so the servers go before the folder they were given.
class WebDavRequests : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(root_ + "/hello.txt") << "hello";
    // A fatal failure in SetUp keeps the test body from running, so a server that did not start
    // shows up with its log and not as a string of failed requests.
    ASSERT_TRUE(rclone_.ok()) << rclone_.log();
    ASSERT_TRUE(script_.ok()) << script_.log();
  }
  TempFolder folder_;
  const std::string root_ = folder_ / "root";
  test_support::BackgroundServer rclone_ = test_support::serve_rclone_webdav_http(root_, kUser, kPassword);
  test_support::BackgroundServer script_ = test_support::serve_webdav_script(folder_ / "script", kUser, kPassword);
  CancelFlag never_;
};

TEST_F(WebDavRequests, StatFoundMissingAndRefused) {
  const auto found = stat_webdav_resource(base(rclone_.port()) + "/hello.txt", kUser, kPassword, never_);
  ASSERT_TRUE(found.ok()) << found.error().text();
  EXPECT_TRUE(found.value().found);
  // SetUp wrote "hello", which is 5 bytes.
  EXPECT_EQ(found.value().size, 5u);
  EXPECT_TRUE(found.value().modified.has_value());

  // A missing resource is a successful stat with found set to false; callers must check both.
  const auto missing = stat_webdav_resource(base(rclone_.port()) + "/none.txt", kUser, kPassword, never_);
  ASSERT_TRUE(missing.ok()) << missing.error().text();
  EXPECT_FALSE(missing.value().found);

  // A refused login is an answer to the caller, an error to a stat.
  const auto answer = send_webdav_propfind(base(rclone_.port()) + "/", kUser, "wrong", 0, never_);
  ASSERT_TRUE(answer.ok()) << answer.error().text();
  EXPECT_EQ(answer.value().status, 401);
  const auto refused = stat_webdav_resource(base(rclone_.port()) + "/hello.txt", kUser, "wrong", never_);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text(), "WebDAV-Serverabfrage fehlgeschlagen (HTTP 401)");

  // A resource without a length is an error, so a caller cannot mistake an unknown size for an
  // empty file.
  const auto no_size = stat_webdav_resource(base(script_.port()) + "/nolength.txt", kUser, kPassword, never_);
  ASSERT_FALSE(no_size.ok());
  EXPECT_EQ(no_size.error().text(), "WebDAV-Server hat keine Dateigröße bestätigt");
}

TEST_F(WebDavRequests, AFileNamedLikeAPropertyKeepsItsSizeAndTime) {
  // Access and modification time get the same whole second. HTTP dates carry no fractions, so the
  // comparison below can be exact.
  const timeval times[2] = {{1600000000, 0}, {1600000000, 0}};
  for (const char* name : {"getcontentlength-notes.txt", "notes-getlastmodified.txt"}) {
    // The temporary stream closes here, before utimes runs; a later write would replace the time
    // that was set.
    std::ofstream(root_ + "/" + name) << "0123456789";
    ::utimes((root_ + "/" + name).c_str(), times);
    const auto found = stat_webdav_resource(base(rclone_.port()) + "/" + name, kUser, kPassword, never_);
    ASSERT_TRUE(found.ok()) << name << ": " << found.error().text();
    EXPECT_TRUE(found.value().found) << name;
    EXPECT_EQ(found.value().size, 10u) << name;
    EXPECT_EQ(found.value().modified, 1600000000) << name;
  }
}

TEST_F(WebDavRequests, ALargeDepthOneAnswerComesWhole) {
  const auto answer = send_webdav_propfind(base(script_.port()) + "/big/", kUser, kPassword, 1, never_);
  ASSERT_TRUE(answer.ok()) << answer.error().text();
  EXPECT_EQ(answer.value().status, 207);
  // This is more than a Linux pipe holds by default, so the answer arrives whole only if the
  // output is read while curl is still running.
  EXPECT_GT(answer.value().output.size(), 300u * 1024);
  const std::string& out = answer.value().output;
  EXPECT_NE(out.find("<D:getcontentlength>424242</D:getcontentlength>"), std::string::npos);
  // The 28 characters are two line breaks, the 22 of the marker name, a colon and three digits.
  // The output still contains the status line, so a reader of the body has to allow for it.
  EXPECT_EQ(out.substr(out.size() - 28), "\n__TANDEMIX_HTTP_CODE__:207\n");
}

TEST_F(WebDavRequests, ASilentServerEndsWithCurlsTimeout) {
  // This shortens the wait from 60 seconds to 2 and puts the former value back when the test ends.
  ScopedPropfindStall stall(2);
  const auto answer = send_webdav_propfind(base(script_.port()) + "/silent/", kUser, kPassword, 0, never_);
  ASSERT_FALSE(answer.ok());
  // Curl's code 28 means that a time limit was reached, which shows that curl itself gave up.
  EXPECT_TRUE(answer.error().text().starts_with("WebDAV-Serverabfrage fehlgeschlagen: curl: (28) "))
      << answer.error().text();
}

TEST_F(WebDavRequests, CancelKillsCurlAndLeavesNoChild) {
  CancelFlag cancel;
  // The pause gives the request time to reach the silent server before it is cancelled. The thread
  // uses the flag by reference, so it is joined before the first assertion: a failing ASSERT
  // returns at once, and destroying a thread that is still joinable ends the program.
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    cancel.cancel();
  });
  const auto answer = send_webdav_propfind(base(script_.port()) + "/silent/", kUser, kPassword, 0, cancel);
  canceller.join();
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().kind, IoErrorKind::Interrupted);
  EXPECT_EQ(answer.error().text(), "cancelled");
  // A killed curl that nobody waited for would still be counted here, so the request must also
  // have collected its child before returning.
  EXPECT_EQ(curl_children(), 0);
}

TEST_F(WebDavRequests, CurlSeesOnlyItsFixedArgumentsAndThePasswordOnlyOnItsInput) {
  TempFolder fakes;
  ScopedProgramOverride curl(Program::Curl, test_support::write_recording_curl(fakes.path()));
  ASSERT_TRUE(stat_webdav_resource(base(rclone_.port()) + "/hello.txt", kUser, kPassword, never_).ok());
  // The wrong password only adds a letter at the end. Its configuration line therefore begins like
  // the others, and the one search in the loop below, which leaves out the closing quote, fits all
  // three calls.
  const auto refused = stat_webdav_resource(base(rclone_.port()) + "/hello.txt", kUser, kPassword + std::string("x"), never_);
  const auto unreachable = stat_webdav_resource("http://127.0.0.1:1/x", kUser, kPassword, never_);
  ASSERT_FALSE(refused.ok());
  ASSERT_FALSE(unreachable.ok());
  const auto calls = test_support::read_recorded_curl(fakes.path());
  ASSERT_EQ(calls.size(), 3u);
  for (const auto& call : calls) {
    // Arguments can be seen in the system's process list, so the login may appear only in the
    // configuration read from standard input. The --disable option, which curl honours only in
    // first place, keeps a user's own curlrc from changing the request.
    EXPECT_EQ(call.args, (std::vector<std::string>{"--disable", "--config", "-"}));
    EXPECT_NE(call.config.find("user = \"ann:s3cr\\\"e\\\\t"), std::string::npos) << call.config;
  }
  for (const IoError& error : {refused.error(), unreachable.error()}) {
    // The searched part ends before the characters that get escaped, so it would be found in a raw
    // password as well as in a quoted one.
    EXPECT_EQ(error.text().find("s3cr"), std::string::npos) << error.text();
  }
}

}  // namespace
}  // namespace tandemix::volumes
