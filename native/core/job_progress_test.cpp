/*
 * Pins down the JSON sent for a run's progress: which keys appear, in what order, and how absent
 * values, large numbers and raw bytes are written. The first tests call to_json directly and
 * inspect the ordered object or its dump. The later ones go through emit_job_progress or the sink
 * into a recording application, which keeps both the exact text and the value read back from it.
 * Key order has to be checked on the text, since nlohmann::json sorts its keys.
 */
#include "core/job_progress.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/json_read.h"
#include "core/invocation.h"

namespace tandemix {
namespace {

// Delivers nothing to a window. A serialised payload is stored as text and also, once parsed, as
// an event, so one such emission adds an entry to both vectors; a plain emit adds to events only.
class RecordingApp : public AppHandle {
 public:
  void emit(const std::string& event, const nlohmann::json& payload) override {
    events.emplace_back(event, payload);
  }
  void emit_serialized(const std::string& event, std::string payload_json) override {
    texts.push_back(payload_json);
    emit(event, read_json_bytes(payload_json).value());
  }
  void emit_to_focused(const std::string&, const nlohmann::json&) override {}
  std::string open_new_window() override { return {}; }
  bool any_window_visible() const override { return false; }
  void restart() override {}
  std::vector<std::pair<std::string, nlohmann::json>> events;
  std::vector<std::string> texts;  // payloads that arrived as JSON text
};

std::vector<std::string> keys_of(const nlohmann::ordered_json& object) {
  std::vector<std::string> keys;
  for (auto& item : object.items()) keys.push_back(item.key());
  return keys;
}

TEST(JobProgressJson, AllKeysInDocumentedOrder) {
  JobProgress progress;
  progress.job_id = "job-1";
  progress.done = 3;
  progress.total = 10;
  progress.files_done = 7;
  progress.transfer_percent = 42;
  // Filled in declaration order: 512 of 2048 bytes done after 1500 ms.
  progress.file_progress = FileProgress{512, 2048, 1500};
  progress.current = "/srv/a.txt";
  auto json = to_json(progress);
  EXPECT_EQ(keys_of(json),
            (std::vector<std::string>{"jobId", "done", "total", "filesDone", "transferPercent",
                                      "indeterminate", "fileProgress", "current", "finished",
                                      "cancelled", "error"}));
  EXPECT_EQ(json.dump(),
            R"({"jobId":"job-1","done":3,"total":10,"filesDone":7,"transferPercent":42,)"
            R"("indeterminate":false,"fileProgress":{"bytesDone":512,"bytesTotal":2048,)"
            R"("elapsedMs":1500},"current":"/srv/a.txt","finished":false,"cancelled":false,)"
            R"("error":null})");
}

TEST(JobProgressJson, AbsentValuesLeaveTheirKeysOutButErrorIsNull) {
  JobProgress progress;
  progress.job_id = "job-2";
  progress.file_progress = FileProgress{std::nullopt, 100, 7};
  auto json = to_json(progress);
  EXPECT_FALSE(json.contains("transferPercent"));
  // An unmeasured byte count is left out rather than written as 0, which would read as a copy that
  // has not begun.
  EXPECT_EQ(keys_of(json["fileProgress"]), (std::vector<std::string>{"bytesTotal", "elapsedMs"}));
  ASSERT_TRUE(json.contains("error"));
  EXPECT_TRUE(json["error"].is_null());

  progress.file_progress.reset();
  EXPECT_FALSE(to_json(progress).contains("fileProgress"));
}

TEST(JobProgressJson, LargeCountersAndPercentStayNumbers) {
  JobProgress progress;
  // The largest 64-bit value fits neither a signed integer nor, exactly, a double, so it comes
  // back equal only when stored as unsigned.
  progress.done = UINT64_MAX;
  progress.transfer_percent = 100;
  auto json = to_json(progress);
  EXPECT_EQ(json["done"].get<std::uint64_t>(), UINT64_MAX);
  // The field is a uint8_t, which must be written as a number and not as a character.
  EXPECT_TRUE(json["transferPercent"].is_number_unsigned());
  EXPECT_EQ(json["transferPercent"].get<int>(), 100);
}

TEST(JobProgressJson, FinalEventHasZeroCountersAndTheOutcome) {
  auto cancelled = to_json(JobProgress::final_event("job-3", true, std::nullopt));
  // transferPercent and fileProgress are missing because final_event leaves both optionals empty.
  EXPECT_EQ(cancelled.dump(),
            R"({"jobId":"job-3","done":0,"total":0,"filesDone":0,"indeterminate":false,)"
            R"("current":"","finished":true,"cancelled":true,"error":null})");
  auto failed = to_json(JobProgress::final_event("job-4", false, "Disk full"));
  EXPECT_EQ(failed["error"], "Disk full");
  EXPECT_EQ(failed["finished"], true);
  EXPECT_EQ(failed["cancelled"], false);
}

// A file name with a byte that is not UTF-8 must neither make the event unsendable nor name
// another file: it travels as the escape of that byte.
TEST(JobProgressJson, BytesThatAreNotUtf8TravelEscapedAndComeBackUnchanged) {
  RecordingApp app;
  JobProgress progress;
  // The byte 0xff occurs in no valid UTF-8 text, and nlohmann's dump with its default settings
  // would throw on it.
  progress.current = "/tmp/bad\xff name";
  progress.error = std::string("cannot open /tmp/bad\xff");
  emit_job_progress(app, progress);
  ASSERT_EQ(app.texts.size(), 1u);
  // The byte 0xff appears as 0xDC00 + 0xFF = 0xDCFF, a lone low surrogate. Inside the raw literal
  // the escape is six plain characters, so the search is for the escape itself.
  EXPECT_NE(app.texts[0].find(R"("current":"/tmp/bad\udcff name")"), std::string::npos) << app.texts[0];
  EXPECT_NE(app.texts[0].find(R"("error":"cannot open /tmp/bad\udcff")"), std::string::npos) << app.texts[0];
  EXPECT_EQ(app.events[0].second["current"], "/tmp/bad\xff name");
}

// Runs report through a sink; the program's sink is the page's "job-progress" event.
TEST(EmitJobProgress, TheProgramsSinkSendsJobProgressEventWithThePayload) {
  RecordingApp app;
  JobProgress progress;
  progress.job_id = "job-5";
  progress.done = 1;
  // The sink holds a reference to app, which is declared first and therefore outlives it.
  const ProgressSink sink = job_progress_sink(app);
  sink(progress);
  ASSERT_EQ(app.events.size(), 1u);
  EXPECT_EQ(app.events[0].first, "job-progress");
  EXPECT_EQ(app.events[0].second["jobId"], "job-5");
  EXPECT_EQ(app.events[0].second["done"], 1);
  EXPECT_TRUE(app.events[0].second["error"].is_null());
  // The page receives the record's own key order, not a sorted one.
  ASSERT_EQ(app.texts.size(), 1u);
  // A search backwards from position 0 can match only at the very start. Sorted keys would put
  // "cancelled" first and fail here.
  EXPECT_EQ(app.texts[0].rfind(R"({"jobId":"job-5","done":1,)", 0), 0u) << app.texts[0];
}

}  // namespace
}  // namespace tandemix
