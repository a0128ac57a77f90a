#pragma once
// Large command answers on their way to the page. A reply handed over as a script value becomes
// a string in this process's script engine, which keeps it until its collector runs (rarely, as
// this process runs almost no script): a burst of listings would stay resident for minutes. An
// answer this large is parked here instead; the page fetches it once through the app scheme.

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace tandemix::webview {

class LargeAnswers {
 public:
  using Clock = std::chrono::steady_clock;
  // Answers from this size on are parked, up to the limit: the engine reads the scheme's stream
  // in small pieces, which for larger answers is slower than one message (a listing of a
  // million entries, 270 MB, took 12 s instead of 9 s).
  static constexpr std::size_t kParkedFrom = 1u << 20;
  static constexpr std::size_t kParkedBelow = 64u << 20;
  static bool parks(std::size_t bytes) { return bytes >= kParkedFrom && bytes < kParkedBelow; }
  // An answer no page fetched within this time (its page went away) is dropped.
  static constexpr std::chrono::seconds kKeptFor{120};

  // Parks the answer text with what it holds (freed with it); returns the token that fetches it.
  std::string park(std::string text, std::shared_ptr<void> held);
  // The answer of `token`, taken out: a token fetches once.
  std::optional<std::string> take(const std::string& token);

 private:
  struct Parked {
    std::string text;
    std::shared_ptr<void> held;
    Clock::time_point at;
  };
  std::mutex mu_;
  std::unordered_map<std::string, Parked> parked_;
};

// The process's store, shared by the bridge and the app scheme.
LargeAnswers& large_answers();

// The path below the app scheme's host under which a parked answer is fetched.
inline constexpr const char* kLargeAnswerPath = "/.answers/";

}  // namespace tandemix::webview
