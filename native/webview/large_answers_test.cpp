/*
 * Exercises a store that keeps large texts under tokens and gives each back once, and the size
 * rule that decides which answers go there.
 */
#include "webview/large_answers.h"

#include <gtest/gtest.h>

namespace tandemix::webview {
namespace {

TEST(LargeAnswers, ATokenFetchesItsAnswerOnceAndThenLetsGoOfWhatItHeld) {
  LargeAnswers answers;
  auto slot = std::make_shared<int>(1);
  std::weak_ptr<int> watch = slot;
  const std::string text(LargeAnswers::kParkedFrom, 'x');
  const std::string token = answers.park(text, std::move(slot));
  const std::string other = answers.park("{\"b\":2}", nullptr);
  EXPECT_EQ(token.size(), 32u);
  EXPECT_NE(token, other);
  EXPECT_FALSE(watch.expired());

  EXPECT_EQ(answers.take(token), text);
  // The slot was moved into the store, leaving only the weak pointer here, so it expires only if
  // taking the answer also drops what was parked with it.
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(answers.take(token), std::nullopt);
  EXPECT_EQ(answers.take(""), std::nullopt);
  // A token short of its first character must not match, and the failed try must leave the entry
  // for the next line.
  EXPECT_EQ(answers.take(other.substr(1)), std::nullopt);
  EXPECT_EQ(answers.take(other), "{\"b\":2}");
}

TEST(LargeAnswers, OnlyAnswersBetweenAMegabyteAndTheLimitAreParked) {
  const std::pair<std::size_t, bool> cases[] = {
      {100, false},
      {LargeAnswers::kParkedFrom - 1, false},
      {LargeAnswers::kParkedFrom, true},
      {30u << 20, true},  // a listing of 100,000 entries
      {LargeAnswers::kParkedBelow, false},
  };
  for (const auto& [bytes, parked] : cases) EXPECT_EQ(LargeAnswers::parks(bytes), parked) << bytes;
}

}  // namespace
}  // namespace tandemix::webview
