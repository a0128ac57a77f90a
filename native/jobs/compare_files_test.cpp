/*
 * Holds the project's file digest against the one /usr/bin/sha256sum prints for the same file, so
 * the expected values come from an independent program. The files written for the digests serve
 * again for the equality checks, which therefore have to follow the loop.
 */
#include "jobs/compare_files.h"

#include <cstdio>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/child_process.h"
#include "../../tests/support/scratch_dir.h"

namespace tandemix {
namespace {

std::string hex(const std::array<unsigned char, 32>& digest) {
  std::string out;
  // Two hex digits and the terminating NUL that snprintf writes.
  char buf[3];
  for (unsigned char byte : digest) {
    std::snprintf(buf, sizeof buf, "%02x", byte);
    out += buf;
  }
  return out;
}

// sha256sum's digest of the file, the first word of its output.
std::string sha256sum(const std::string& path) {
  ChildRequest request;
  request.program = "/usr/bin/sha256sum";
  request.args = {path};
  const auto outcome = run_child(request);
  // No 64-digit digest equals this text, so a failed run of the program fails the test.
  if (!outcome.ok() || !outcome.value().succeeded()) return "sha256sum failed";
  return outcome.value().out.substr(0, 64);
}

TEST(Sha256File, AgreesWithSha256sumAcrossReadChunks) {
  testing::ScratchDir scratch;
  // Empty, one byte short of a chunk, exactly one, and over two chunks of 128 KiB.
  for (size_t size : {size_t{0}, size_t{131071}, size_t{131072}, size_t{300001}}) {
    const std::string path = scratch / ("f" + std::to_string(size));
    std::string content(size, '\0');
    // With i * 31 alone the bytes would repeat every 256 and all full chunks would be alike; i / 7
    // stretches the period to 896, which does not divide 131072.
    for (size_t i = 0; i < size; ++i) content[i] = static_cast<char>((i * 31 + i / 7) & 0xff);
    // The unnamed stream is closed at the end of this statement, so the content is written out
    // before the digest reads it.
    std::ofstream(path, std::ios::binary) << content;
    const auto digest = sha256_file(path);
    ASSERT_TRUE(digest.ok()) << digest.error().text();
    EXPECT_EQ(hex(digest.value()), sha256sum(path)) << size;
  }
  const auto missing = sha256_file(scratch / "missing");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind, IoErrorKind::NotFound);
  EXPECT_FALSE(files_equal_sha256(scratch / "missing", scratch / "missing")) << "a read error counts as different";
  EXPECT_TRUE(files_equal_sha256(scratch / "f300001", scratch / "f300001"));
  EXPECT_FALSE(files_equal_sha256(scratch / "f131071", scratch / "f131072"));
}

}  // namespace
}  // namespace tandemix
