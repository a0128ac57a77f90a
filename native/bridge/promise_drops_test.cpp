/*
 * Tests promised files from the offer to the written copy, with real files in a temporary folder.
 * Requests come from a worker thread and their completion arrives through a future, so a test can
 * see whether a request is still waiting. Tests with a callback use the process-wide
 * promise_drops(), because the tx_ functions work on that object; the test of ids and immediate
 * writing uses one of its own.
 */
#include "bridge/promise_drops.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>
#include <tuple>
#include <vector>

#include "../../tests/support/file_bytes.h"
#include "../../tests/support/temp_folder.h"
#include "bridge/tx_bridge.h"

namespace tandemix::bridge {
namespace {

namespace fs = std::filesystem;


// What the drop callback was handed, in order.
std::mutex g_seen_mu;
std::vector<std::tuple<std::uint64_t, std::string, std::string>> g_seen;
void record_drop(std::uint64_t id, const char* src, const char* dest) {
  std::lock_guard<std::mutex> lock(g_seen_mu);
  g_seen.emplace_back(id, src, dest);
}

// A write request made from a thread of its own, as a receiving application makes it; the
// future gets the completion's error (empty text for none).
std::future<std::string> request_from_worker(PromiseDrops& drops, std::uint64_t id, std::string destination) {
  // Shared, because a std::function must be copyable and std::promise can only be moved. The
  // future also stays usable while the request waits for its answer.
  auto done = std::make_shared<std::promise<std::string>>();
  std::future<std::string> answer = done->get_future();
  // Joined before returning: write_request() has ended by then, so a registered callback has
  // already run and g_seen can be checked at once.
  std::thread([&drops, id, destination, done] {
    drops.write_request(id, destination, [done](const std::optional<std::string>& error) {
      done->set_value(error ? *error : std::string());
    });
  }).join();
  return answer;
}

// Goes through the C function, so the status and the error text are checked as a caller gets them;
// a null err gives an empty text.
std::string resolve(std::uint64_t id, std::int32_t action, std::int32_t* status = nullptr) {
  char* err = nullptr;
  const std::int32_t s = tx_resolve_promise(id, action, &err);
  if (status) *status = s;
  std::string text = err ? err : "";
  std::free(err);
  return text;
}

class PromiseDropsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(tmp_ / "report.pdf") << "new";
    fs::create_directory(tmp_ / "drop");
    std::lock_guard<std::mutex> lock(g_seen_mu);
    g_seen.clear();
  }
  // The callback lives in the process-wide object and would otherwise stay registered for the next
  // test.
  void TearDown() override { tx_set_drop_callback(nullptr); }
  test_support::TempFolder tmp_;
};

// A fresh object is needed here, since the shared one may have given out ids in earlier tests.
TEST_F(PromiseDropsTest, IdsCountFromOneAndWithoutACallbackARequestWritesAtOnce) {
  PromiseDrops drops;
  // The file does not exist; offer() only stores the path, so this merely uses up id 1.
  EXPECT_EQ(drops.offer(tmp_ / "other"), 1u);
  const std::uint64_t id = drops.offer(tmp_ / "report.pdf");
  EXPECT_EQ(id, 2u);
  // An older file at the destination shows that a request without a callback overwrites.
  std::ofstream(tmp_ / "drop/report.pdf") << "old";
  EXPECT_EQ(request_from_worker(drops, id, tmp_ / "drop/report.pdf").get(), "");
  EXPECT_EQ(test_support::file_bytes(tmp_ / "drop/report.pdf"), "new");
  EXPECT_EQ(drops.resolve(id, TX_DROP_CANCEL).message, "unknown drop id") << "a written drop is finished";
  EXPECT_EQ(request_from_worker(drops, 99, tmp_ / "drop/x").get(), "unknown drop id");
}

TEST_F(PromiseDropsTest, WithACallbackTheRequestWaitsForTheAnswer) {
  tx_set_drop_callback(record_drop);
  const std::uint64_t id = promise_drops().offer(tmp_ / "report.pdf");
  std::future<std::string> completion = request_from_worker(promise_drops(), id, tmp_ / "drop/report.pdf");
  {
    std::lock_guard<std::mutex> lock(g_seen_mu);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0], std::make_tuple(id, tmp_ / "report.pdf", tmp_ / "drop/report.pdf"));
  }
  // A zero wait only polls: timeout means the completion has not been called yet.
  EXPECT_EQ(completion.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  EXPECT_FALSE(fs::exists(tmp_ / "drop/report.pdf"));

  // A value the call is not expected to give, so the TX_OK check proves that status was set.
  std::int32_t status = -9;
  EXPECT_EQ(resolve(id, TX_DROP_OVERWRITE, &status), "");
  EXPECT_EQ(status, TX_OK);
  EXPECT_EQ(completion.get(), "");
  EXPECT_EQ(test_support::file_bytes(tmp_ / "drop/report.pdf"), "new");

  EXPECT_EQ(resolve(id, TX_DROP_OVERWRITE, &status), "unknown drop id") << "the first answer completes the drop";
  EXPECT_EQ(status, TX_INVALID_ARGUMENTS);
}

// The status is TX_OK for every action, even the unknown 7; what became of the file is told to the
// receiver through the completion.
TEST_F(PromiseDropsTest, EachAnswerCompletesTheRequestItsWay) {
  struct Case {
    const char* fact;
    std::int32_t action;
    bool existing;
    std::string completion;
    std::vector<std::pair<std::string, std::string>> files;  // drop folder afterwards: name, content
  };
  const Case cases[] = {
      {"cancel writes nothing", TX_DROP_CANCEL, false, "Cancelled by user", {}},
      {"cancel leaves an existing file", TX_DROP_CANCEL, true, "Cancelled by user", {{"report.pdf", "old"}}},
      {"keep both writes beside the existing file", TX_DROP_KEEP_BOTH, true, "",
       {{"report 2.pdf", "new"}, {"report.pdf", "old"}}},
      {"keep both with a free name writes it", TX_DROP_KEEP_BOTH, false, "", {{"report.pdf", "new"}}},
      {"overwrite replaces", TX_DROP_OVERWRITE, true, "", {{"report.pdf", "new"}}},
      {"an unknown action is the receiver's error", 7, true, "Invalid action", {{"report.pdf", "old"}}},
  };
  tx_set_drop_callback(record_drop);
  for (const Case& c : cases) {
    // Each case starts with an empty drop folder, as files left by the case before would change
    // which names are free.
    fs::remove_all(tmp_ / "drop");
    fs::create_directory(tmp_ / "drop");
    if (c.existing) std::ofstream(tmp_ / "drop/report.pdf") << "old";
    const std::uint64_t id = promise_drops().offer(tmp_ / "report.pdf");
    std::future<std::string> completion = request_from_worker(promise_drops(), id, tmp_ / "drop/report.pdf");
    std::int32_t status = -9;
    EXPECT_EQ(resolve(id, c.action, &status), "") << c.fact;
    EXPECT_EQ(status, TX_OK) << c.fact;
    EXPECT_EQ(completion.get(), c.completion) << c.fact;
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : fs::directory_iterator(tmp_ / "drop")) {
      files.emplace_back(entry.path().filename(), test_support::file_bytes(entry.path()));
    }
    // Directory order is unspecified. Sorted, "report 2.pdf" comes before "report.pdf", because a
    // space is lower than a dot.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, c.files) << c.fact;
  }
}

// Only the source is known for this id; without a request there is neither a destination nor a
// completion to call.
TEST_F(PromiseDropsTest, AnOfferThatWasNeverRequestedIsNoAnswerableDrop) {
  const std::uint64_t id = promise_drops().offer(tmp_ / "report.pdf");
  std::int32_t status = 0;
  EXPECT_EQ(resolve(id, TX_DROP_OVERWRITE, &status), "unknown drop id");
  EXPECT_EQ(status, TX_INVALID_ARGUMENTS);
}

TEST_F(PromiseDropsTest, AFailedCopyIsTheReceiversErrorAndTheAnswerStillSucceeds) {
  tx_set_drop_callback(record_drop);
  // This file was never created, and the offer accepts it all the same; the error first appears
  // when the copy is tried.
  const std::uint64_t id = promise_drops().offer(tmp_ / "vanished.pdf");
  std::future<std::string> completion = request_from_worker(promise_drops(), id, tmp_ / "drop/report.pdf");
  std::int32_t status = -9;
  EXPECT_EQ(resolve(id, TX_DROP_OVERWRITE, &status), "");
  EXPECT_EQ(status, TX_OK);
  EXPECT_EQ(completion.get(), tmp_ / "vanished.pdf" + ": No such file or directory (os error 2)");
  // The failed copy must leave nothing behind, not even a partial file.
  EXPECT_TRUE(fs::is_empty(tmp_ / "drop"));
}

}  // namespace
}  // namespace tandemix::bridge
