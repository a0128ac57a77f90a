/*
 * Checks the messages and the ownership rules of the bridge's string helpers, using small arrays
 * built by hand.
 */
#include "bridge/bridge_strings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace tandemix::bridge {
namespace {

// Allocates with malloc because the functions under test release their arguments with free.
char* heap(const char* text) {
  char* copy = static_cast<char*>(std::malloc(std::strlen(text) + 1));
  std::strcpy(copy, text);
  return copy;
}

TEST(TakeBridgeString, TheMessageOrErrorAndTheStatus) {
  EXPECT_EQ(take_bridge_string(heap("no paths"), -1), "no paths");
  EXPECT_EQ(take_bridge_string(nullptr, -2), "error -2");
}

TEST(TakeBridgeTexts, KeepsOrderSkipsNullEntriesAndAcceptsNoArray) {
  auto** texts = static_cast<char**>(std::malloc(3 * sizeof(char*)));
  texts[0] = heap("/b");
  texts[1] = nullptr;
  texts[2] = heap("/a");
  // Frees both texts and the array, so the test must not touch them afterwards.
  EXPECT_EQ(take_bridge_texts(texts, 3), (std::vector<std::string>{"/b", "/a"}));
  EXPECT_TRUE(take_bridge_texts(nullptr, 0).empty());
}

TEST(NulByteError, NamesTheFirstNulPosition) {
  EXPECT_EQ(nul_byte_error("abc"), std::nullopt);
  // The explicit length keeps the bytes after the first NUL, where a plain C string would end.
  EXPECT_EQ(nul_byte_error(std::string("a\0b\0", 4)), "nul byte found in provided data at position: 1");
  EXPECT_EQ(nul_byte_error(std::string("\0", 1)), "nul byte found in provided data at position: 0");
}

}  // namespace
}  // namespace tandemix::bridge
