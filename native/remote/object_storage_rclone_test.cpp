/*
 * Checks the failure texts built from rclone's error output, without running rclone. The first
 * test covers the message made from a single line, the second the copy message that joins lines
 * and its rewording for a delete.
 */
#include "remote/object_storage_rclone.h"

#include <gtest/gtest.h>

namespace tandemix::remote {
namespace {

TEST(ObjectStorageMessagesTest, OneLineMessage) {
  const std::string long_line(700, 'x');
  // The umlaut case has 700 characters in 701 bytes; the expected 600 characters are "ä" and 599
  // x, which a cut by bytes would miss by one.
  const struct {
    std::string what, err, secret, expected;
  } cases[] = {
      {"blank lines and CRLF skipped", "\r\n  \n\tfirst line\r\nsecond\n", "",
       "Objekt-Speicher-Anfrage fehlgeschlagen: \tfirst line"},
      {"cut to 600", long_line, "", "Objekt-Speicher-Anfrage fehlgeschlagen: " + std::string(600, 'x')},
      {"characters, not bytes", std::string(700, 'x').replace(0, 1, "\xc3\xa4"), "",
       "Objekt-Speicher-Anfrage fehlgeschlagen: \xc3\xa4" + std::string(599, 'x')},
      {"secret masked", "bad key s3cr3t in s3cr3t", "s3cr3t",
       "Objekt-Speicher-Anfrage fehlgeschlagen: bad key [geschützt] in [geschützt]"},
      {"empty secret masks nothing", "plain", "", "Objekt-Speicher-Anfrage fehlgeschlagen: plain"},
      {"empty", " \n \n", "s", "Objekt-Speicher-Anfrage fehlgeschlagen"},
  };
  for (const auto& c : cases) EXPECT_EQ(object_storage_failure_message(c.err, c.secret), c.expected) << c.what;
}

TEST(ObjectStorageMessagesTest, CopyMessageKeepsEveryLine) {
  EXPECT_EQ(object_storage_copy_failure_message("one\n\n  \ntwo pw\n\nthree\n", "pw"),
            "Objekt-Speicher-Kopie fehlgeschlagen: one two [geschützt] three");
  // 1000 a, one joining blank and 499 b make up the 1500 characters, so the separator counts
  // towards the limit.
  EXPECT_EQ(object_storage_copy_failure_message(std::string(1000, 'a') + "\n" + std::string(1000, 'b'), ""),
            "Objekt-Speicher-Kopie fehlgeschlagen: " + std::string(1000, 'a') + " " + std::string(499, 'b'));
  // With only blank lines the head stands alone, without a colon.
  EXPECT_EQ(object_storage_copy_failure_message("\n\n", ""), "Objekt-Speicher-Kopie fehlgeschlagen");
  EXPECT_EQ(copy_text_to_delete_text("Objekt-Speicher-Kopie fehlgeschlagen: x"),
            "Objekt-Speicher-Löschen fehlgeschlagen: x");
}

}  // namespace
}  // namespace tandemix::remote
