/*
 * Tests the import at two levels: the parser on literal JSON texts, and the file reader on a
 * temporary data folder. import_of turns the parser's profiles or its error into one string, so a
 * single table can hold both kinds of expected answer. The command itself is not run here.
 */
#include "remote/object_storage_import.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../../tests/support/temp_folder.h"

namespace tandemix::remote {
namespace {

// Carries a transfer count of 4 and a "host"; the expected answer has 1 and no host.
constexpr const char* kS3 =
    R"({"id":"s1","name":"Bucket","protocol":"s3","objectEndpoint":"https://s3.example","objectRegion":"eu",)"
    R"("objectAccessKey":"AK","objectContainer":"b/p","parallelTransfers":4,"host":"ignored"})";
// Well-formed although it has no object-storage keys, since those are optional; it must be skipped
// without failing its neighbours.
constexpr const char* kDesktop = R"({"id":"r1","name":"Desk","protocol":"rdp","host":"h","port":3389})";
// Leaves out region, container and the Swift domains, so the answer shows what absent keys become.
constexpr const char* kSwift =
    R"({"id":"w1","name":"Swift","protocol":"swift","objectEndpoint":"https://k","username":"u","swiftProject":"p"})";

// What the import answers, as JSON text, or its error.
std::string import_of(const std::string& text) {
  const auto read = parse_portavia_profiles(text);
  if (!read) return read.error().text();
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const auto& p : read.value()) out.push_back(object_storage_profile_json(p));
  return out.dump();
}

TEST(PortaviaImport, OnlyWellFormedObjectStorageEntriesThatPassTheCheck) {
  // pathStyle, swiftIdentityPath and swiftAuthVersion do not occur in kS3, so their values here
  // are the profile's defaults. The texts are compared as strings, so the order of the keys counts
  // as well.
  const std::string s3_answer =
      R"({"id":"s1","name":"Bucket","protocol":"s3","endpoint":"https://s3.example","region":"eu",)"
      R"("container":"b/p","pathStyle":true,"accessKey":"AK","username":"","swiftProject":"","swiftUserDomain":"",)"
      R"("swiftProjectDomain":"","swiftIdentityPath":"/identity/v3","swiftAuthVersion":"v3","parallelTransfers":1})";
  // Rows that answer [] are skipped entries; rows that answer the error key are malformed texts.
  // "key twice" uses an rdp entry on purpose: it shows that the form is checked before the
  // protocol is filtered.
  const struct {
    std::string what, text, answer;
  } cases[] = {
      {"empty array", "[]", "[]"},
      {"S3 beside a desktop entry", std::string("[") + kDesktop + "," + kS3 + "]", "[" + s3_answer + "]"},
      {"capital S3 skipped", R"([{"id":"x","name":"n","protocol":"S3"}])", "[]"},
      {"no region dropped", R"([{"id":"x","name":"n","protocol":"s3","objectEndpoint":"https://h","objectAccessKey":"a"}])",
       "[]"},
      {"swift defaults", std::string("[") + kSwift + "]",
       R"([{"id":"w1","name":"Swift","protocol":"swift","endpoint":"https://k","region":"","container":"",)"
       R"("pathStyle":true,"accessKey":"","username":"u","swiftProject":"p","swiftUserDomain":"",)"
       R"("swiftProjectDomain":"","swiftIdentityPath":"/identity/v3","swiftAuthVersion":"v3","parallelTransfers":1}])"},
      {"trailing blank lines", "[]\n\n  \n", "[]"},
      {"null region", R"([{"id":"x","name":"n","protocol":"s3","objectRegion":null}])", "err.objectStorage.import"},
      {"no protocol", R"([{"id":"x","name":"n"}])", "err.objectStorage.import"},
      {"key twice", R"([{"id":"x","id":"y","name":"n","protocol":"rdp"}])", "err.objectStorage.import"},
      {"trailing text", "[] x", "err.objectStorage.import"},
      {"not an array", "{}", "err.objectStorage.import"},
      {"wrong type", R"([{"id":"x","name":"n","protocol":"s3","objectPathStyle":"yes"}])", "err.objectStorage.import"},
  };
  // EXPECT_EQ goes on after a mismatch, so one run reports all failing rows, each by its `what`.
  for (const auto& c : cases) EXPECT_EQ(import_of(c.text), c.answer) << c.what;
}

TEST(PortaviaImport, AMissingOrUnreadableFileIsNoProfiles) {
  test_support::TempFolder data;
  EXPECT_TRUE(import_portavia_profiles(data.path()).value().empty());
  std::filesystem::create_directories(data / "Portavia");
  // The temporary stream closes at the end of the statement, so the bytes are in the file before
  // the import reads it. The byte 0xFF occurs nowhere in valid UTF-8.
  std::ofstream(data / "Portavia/profiles.json") << "[\xff]";
  EXPECT_TRUE(import_portavia_profiles(data.path()).value().empty()) << "not UTF-8";
  std::ofstream(data / "Portavia/profiles.json", std::ios::trunc) << "[" << kSwift << "]";
  // ASSERT ends the test on a wrong size, so the next line does not index an empty vector.
  ASSERT_EQ(import_portavia_profiles(data.path()).value().size(), 1u);
  EXPECT_EQ(import_portavia_profiles(data.path()).value()[0].id, "w1");
}

}  // namespace
}  // namespace tandemix::remote
