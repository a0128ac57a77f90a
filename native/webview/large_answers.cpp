/*
 * Keeps large answers under random tokens, one mutex guarding the map, until each is taken once or
 * expires.
 */
#include "webview/large_answers.h"

#include <utility>

#include "platform/random_text.h"

namespace tandemix::webview {

std::string LargeAnswers::park(std::string text, std::shared_ptr<void> held) {
  std::string token = random_hex(16);
  std::lock_guard<std::mutex> lock(mu_);
  const auto now = Clock::now();
  // Expired answers go only when another is parked; take does not check age.
  for (auto it = parked_.begin(); it != parked_.end();) {
    it = now - it->second.at > kKeptFor ? parked_.erase(it) : std::next(it);
  }
  parked_[token] = Parked{std::move(text), std::move(held), now};
  return token;
}

std::optional<std::string> LargeAnswers::take(const std::string& token) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = parked_.find(token);
  if (it == parked_.end()) return std::nullopt;
  std::string text = std::move(it->second.text);
  // This spends the token and drops the entry's share of held.
  parked_.erase(it);
  return text;
}

LargeAnswers& large_answers() {
  // Never deleted, so threads still running at exit can use it.
  static auto* answers = new LargeAnswers();
  return *answers;
}

}  // namespace tandemix::webview
