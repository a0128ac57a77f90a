/*
 * Checks the manifest parser against literal JSON, with 0.5.18 as the installed version and
 * "linux-test" as the platform key. Passing the key in keeps the results independent of the
 * machine that builds the tests. The cases cover a full entry, versions that are not newer,
 * optional fields left out or null, and the exact error text for unusable manifests.
 */
#include "webview/updater_manifest.h"

#include <gtest/gtest.h>

namespace tandemix::webview {
namespace {

const config::SemVer kInstalled = config::SemVer::parse("0.5.18").value();

TEST(UpdateManifestTest, ReadsTheEntryOfThisPlatform) {
  // Two packages are listed, with the wanted one second and with different values, so taking the
  // wrong or merely the first entry would show in the url and signature.
  auto entry = parse_update_manifest(R"({"version":"0.6.0","notes":"Faster copies","pub_date":"2026-12-01T12:00:00Z",
      "platforms":{"linux-other":{"url":"https://x/other","signature":"s1"},
                   "linux-test":{"url":"https://x/tandemix","signature":"s2"}}})",
                                     "linux-test", kInstalled);
  ASSERT_TRUE(entry.ok()) << entry.error().text();
  // The result has two layers: ok() says the manifest was usable, and the optional inside says
  // whether an update is offered. Both must hold before the entry is dereferenced.
  ASSERT_TRUE(entry.value());
  EXPECT_EQ(entry.value()->version.to_string(), "0.6.0");
  EXPECT_EQ(entry.value()->notes, "Faster copies");
  EXPECT_EQ(entry.value()->pub_date, "2026-12-01T12:00:00Z");
  EXPECT_EQ(entry.value()->url, "https://x/tandemix");
  EXPECT_EQ(entry.value()->signature, "s2");
}

TEST(UpdateManifestTest, OffersNothingUnlessTheVersionIsNewer) {
  // Whether this platform has a package does not matter when nothing newer is offered.
  for (const char* version : {"0.5.18", "0.5.17", "0.5.18-rc.1", "0.5.18+rebuild", "0.4.99"}) {
    // Under semantic versioning 0.5.18-rc.1 precedes 0.5.18, and build metadata such as +rebuild
    // does not affect precedence, so neither counts as newer.
    std::string json = std::string(R"({"version":")") + version + R"(","platforms":{}})";
    auto entry = parse_update_manifest(json, "linux-test", kInstalled);
    ASSERT_TRUE(entry.ok()) << version << ": " << entry.error().text();
    EXPECT_FALSE(entry.value()) << version;
  }
}

TEST(UpdateManifestTest, OptionalFieldsMayBeMissingOrNull) {
  auto entry = parse_update_manifest(
      R"({"version":"0.5.19","notes":null,"platforms":{"linux-test":{"url":"https://x/p","signature":"s"}}})",
      "linux-test", kInstalled);
  ASSERT_TRUE(entry.ok()) << entry.error().text();
  EXPECT_EQ(entry.value()->notes, "");
  EXPECT_FALSE(entry.value()->pub_date);
}

TEST(UpdateManifestTest, ExplainsWhatIsWrongWithABrokenManifest) {
  // Cases that are to fail after the version check carry 0.6.0; with 0.5.18 or lower the parser
  // would return an empty optional before reaching the faulty field.
  struct Case {
    const char* json;
    const char* reason;
  } cases[] = {
      {"<html>rate limited</html>", "not JSON"},
      {"[]", "not a JSON object"},
      {R"({"platforms":{}})", "\"version\" is missing"},
      {R"({"version":5})", "\"version\" is not a string"},
      {R"({"version":"v0.6.0"})", "invalid version \"v0.6.0\""},
      {R"({"version":"0.6.0","notes":3,"platforms":{}})", "\"notes\" is not a string"},
      {R"({"version":"0.6.0","pub_date":[],"platforms":{}})", "\"pub_date\" is not a string"},
      {R"({"version":"0.6.0"})", "\"platforms\" is missing"},
      {R"({"version":"0.6.0","platforms":{"linux-other":{"url":"https://x","signature":"s"}}})",
       "no package for linux-test"},
      {R"({"version":"0.6.0","platforms":{"linux-test":{"signature":"s"}}})", "the package of linux-test has no url"},
      {R"({"version":"0.6.0","platforms":{"linux-test":{"url":"https://x"}}})",
       "the package of linux-test has no signature"},
      {R"({"version":"0.6.0","platforms":{"linux-test":{"url":"https://x","signature":""}}})",
       "the package of linux-test has no signature"},
      {R"({"version":"0.6.0","platforms":{"linux-test":{"url":1,"signature":"s"}}})", "\"url\" is not a string"},
  };
  for (const auto& c : cases) {
    auto entry = parse_update_manifest(c.json, "linux-test", kInstalled);
    ASSERT_FALSE(entry.ok()) << c.json;
    EXPECT_EQ(entry.error().kind, IoErrorKind::InvalidInput);
    // Comparing the whole text pins the prefix as well as the reason, and so also which check
    // fired first.
    EXPECT_EQ(entry.error().text(), std::string("invalid update manifest: ") + c.reason) << c.json;
  }
}

}  // namespace
}  // namespace tandemix::webview
