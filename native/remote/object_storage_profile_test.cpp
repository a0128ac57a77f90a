/*
 * Follows account profiles from JSON through reading and validation to the rclone settings,
 * comparing texts exactly where the form is fixed. Most tests start from one of two small valid
 * profiles and change single keys, so a failure points to the changed key. Reading and validation
 * are tested apart: a value of the wrong type must fail in the reader, while a well-typed but
 * unusable value must read and then be refused with its error key. The secret is handed in
 * separately, as it is no part of the JSON.
 */
#include "remote/object_storage_profile.h"

#include <gtest/gtest.h>

#include "platform/json_read.h"

namespace tandemix::remote {
namespace {

using nlohmann::json;

// A profile that passes validation as it stands. Keys not given here, such as the transfer count
// and path style, come from the struct's defaults.
json s3_profile() {
  return json{{"id", "p1"},        {"name", "Photos"},  {"protocol", "s3"},     {"endpoint", "https://s3.example"},
              {"region", "eu-1"},  {"accessKey", "AK"}, {"container", "bucket"}};
}

// Valid for Swift without region, access key or container. The endpoint ends in "/", so joining it
// with the default identity path is exercised too.
json swift_profile() {
  return json{{"id", "p2"},         {"name", "Archive"},  {"protocol", "swift"},
              {"endpoint", "https://k/"}, {"username", "ann"}, {"swiftProject", "proj"}};
}

// Only the required keys are given. That "e" is no address does not matter, because reading checks
// types and not meaning.
TEST(ObjectStorageProfileTest, FourKeysReadWithTheDefaults) {
  const auto read = deserialize_object_storage_profile(
      json{{"id", "p"}, {"name", "n"}, {"protocol", "swift"}, {"endpoint", "e"}});
  // Stops the test here on failure, before value() is asked of a result that holds an error.
  ASSERT_TRUE(read.ok()) << read.error().text();
  const ObjectStorageProfile& p = read.value();
  EXPECT_EQ(p.region, "");
  EXPECT_EQ(p.container, "");
  EXPECT_EQ(p.access_key, "");
  EXPECT_EQ(p.swift_user_domain, "");
  EXPECT_TRUE(p.path_style);
  EXPECT_EQ(p.swift_identity_path, "/identity/v3");
  EXPECT_EQ(p.swift_auth_version, SwiftAuthVersion::V3);
  EXPECT_EQ(p.parallel_transfers, 1);
  // Compared as text so that the key order counts as well; comparing JSON objects parsed into
  // sorted maps would not notice a changed order.
  EXPECT_EQ(object_storage_profile_json(p).dump(),
            R"({"id":"p","name":"n","protocol":"swift","endpoint":"e","region":"","container":"",)"
            R"("pathStyle":true,"accessKey":"","username":"","swiftProject":"","swiftUserDomain":"",)"
            R"("swiftProjectDomain":"","swiftIdentityPath":"/identity/v3","swiftAuthVersion":"v3",)"
            R"("parallelTransfers":1})");
}

// The expected text is just a part of the message, enough to tell which test failed and for which
// key.
TEST(ObjectStorageProfileTest, ReadingFailsForBadValuesAndIgnoresUnknownKeys) {
  const struct {
    std::string what;
    std::string text;
    std::string problem;  // empty: reads
  } cases[] = {
      {"capital protocol", R"({"id":"p","name":"n","protocol":"S3","endpoint":"e"})", "unknown variant"},
      {"null region", R"({"id":"p","name":"n","protocol":"s3","endpoint":"e","region":null})", "`region`"},
      {"unknown key", R"({"id":"p","name":"n","protocol":"s3","endpoint":"e","colour":1})", ""},
      {"first missing named", R"({"protocol":"s3"})", "missing field `id`"},
      {"name missing", R"({"id":"p","protocol":"s3","endpoint":"e"})", "missing field `name`"},
      {"twice", R"({"id":"p","id":"q","name":"n","protocol":"s3","endpoint":"e"})", "duplicate field `id`"},
      {"transfers 256", R"({"id":"p","name":"n","protocol":"s3","endpoint":"e","parallelTransfers":256})",
       "`parallelTransfers`"},
      {"transfers -1", R"({"id":"p","name":"n","protocol":"s3","endpoint":"e","parallelTransfers":-1})",
       "`parallelTransfers`"},
      {"auth v4", R"({"id":"p","name":"n","protocol":"s3","endpoint":"e","swiftAuthVersion":"v4"})",
       "unknown variant"},
      {"path style text", R"({"id":"p","name":"n","protocol":"s3","endpoint":"e","pathStyle":"yes"})",
       "`pathStyle`"},
  };
  for (const auto& c : cases) {
    // The cases are kept as text and go through the project's own reader, because a json object
    // built in code cannot hold the key "id" twice.
    const auto value = read_json_text(c.text);
    ASSERT_TRUE(value) << c.what;
    const auto problem = read_object_storage_profile(*value);
    if (c.problem.empty()) {
      EXPECT_EQ(problem, std::nullopt) << c.what;
    } else {
      ASSERT_TRUE(problem) << c.what;
      // The message is printed on failure, since a mere position from find would not show what was
      // reported instead.
      EXPECT_NE(problem->find(c.problem), std::string::npos) << c.what << ": " << *problem;
    }
  }
}

// Covers both sides of most limits: "a/../b" is refused while "a/./b" and "a//b" pass, and 2
// transfers fail while 4 pass. A blank name or id counts as missing.
TEST(ObjectStorageProfileTest, TheCheckAnswersTheFirstFailedTest) {
  // Each case is a valid profile plus the keys to change. An empty changes object leaves the
  // profile valid, which shows that the other cases fail through their change alone.
  const struct {
    std::string what;
    json base;
    json changes;
    std::optional<std::string> key;
  } cases[] = {
      {"s3 ok", s3_profile(), json::object(), std::nullopt},
      {"swift ok", swift_profile(), json::object(), std::nullopt},
      {"blanks around endpoint", s3_profile(), {{"endpoint", " https://h "}}, std::nullopt},
      {"capital scheme", s3_profile(), {{"endpoint", "HTTPS://H"}}, std::nullopt},
      {"port", s3_profile(), {{"endpoint", "http://127.0.0.1:9000"}}, std::nullopt},
      {"ftp", s3_profile(), {{"endpoint", "ftp://h"}}, "err.objectStorage.endpoint"},
      {"s3 scheme", s3_profile(), {{"endpoint", "s3://h"}}, "err.objectStorage.endpoint"},
      {"no host", s3_profile(), {{"endpoint", "http:///x"}}, "err.objectStorage.endpoint"},
      {"relative", s3_profile(), {{"endpoint", "h/x"}}, "err.objectStorage.endpoint"},
      {"dotdot piece", s3_profile(), {{"container", "a/../b"}}, "err.objectStorage.container"},
      {"dotdot alone", s3_profile(), {{"container", ".."}}, "err.objectStorage.container"},
      {"backslash", s3_profile(), {{"container", "a\\b"}}, "err.objectStorage.container"},
      {"line feed", s3_profile(), {{"container", "a\nb"}}, "err.objectStorage.container"},
      {"dot piece", s3_profile(), {{"container", "a/./b"}}, std::nullopt},
      {"empty piece", s3_profile(), {{"container", "a//b"}}, std::nullopt},
      {"empty container", s3_profile(), {{"container", ""}}, std::nullopt},
      {"two transfers", s3_profile(), {{"parallelTransfers", 2}}, "err.objectStorage.profile"},
      {"four transfers", s3_profile(), {{"parallelTransfers", 4}}, std::nullopt},
      {"empty name first", s3_profile(), {{"name", " "}, {"parallelTransfers", 2}}, "err.objectStorage.profile"},
      {"blank id", s3_profile(), {{"id", " "}}, "err.objectStorage.profile"},
      {"no access key", s3_profile(), {{"accessKey", " "}}, "err.objectStorage.s3Credentials"},
      {"no region", s3_profile(), {{"region", ""}}, "err.objectStorage.s3Credentials"},
      {"identity without slash", swift_profile(), {{"swiftIdentityPath", "identity/v3"}},
       "err.objectStorage.swiftCredentials"},
      {"identity with blank", swift_profile(), {{"swiftIdentityPath", " /identity/v3"}},
       "err.objectStorage.swiftCredentials"},
      {"no project", swift_profile(), {{"swiftProject", ""}}, "err.objectStorage.swiftCredentials"},
  };
  for (const auto& c : cases) {
    json value = c.base;
    // Replaces or adds the changed keys in a copy, so the base keeps its other values.
    value.update(c.changes);
    const auto read = deserialize_object_storage_profile(value);
    // Each of these profiles must still be readable: the error keys come from validation, not from
    // the reader.
    ASSERT_TRUE(read.ok()) << c.what;
    EXPECT_EQ(validate_object_storage_profile(read.value()), c.key) << c.what;
  }
}

// Joins the pairs in their given order, one per line, so a single comparison catches a missing,
// extra, repeated or reordered setting.
std::string env_text(const EnvPairs& env) {
  std::string text;
  for (const auto& [name, value] : env) text += name + "=" + value + "\n";
  return text;
}

// Settings without a value are expected too, as NAME= with nothing after it, which is why the
// Swift list shows an empty domain and region.
TEST(ObjectStorageProfileTest, BackendSettingsAreExactAndComplete) {
  json s3 = s3_profile();
  // Blanks are put around the access key and the endpoint, and the secret is " s e ". The first
  // two come out trimmed, while the secret keeps its blanks.
  s3.update({{"pathStyle", false}, {"accessKey", " AK "}, {"endpoint", " http://h:1 "}});
  EXPECT_EQ(env_text(build_object_storage_rclone_env(deserialize_object_storage_profile(s3).value(), " s e ")),
            "RCLONE_CONFIG_TANDEMIX_TYPE=s3\n"
            "RCLONE_CONFIG_TANDEMIX_PROVIDER=Other\n"
            "RCLONE_CONFIG_TANDEMIX_ENV_AUTH=false\n"
            "RCLONE_CONFIG_TANDEMIX_ACCESS_KEY_ID=AK\n"
            "RCLONE_CONFIG_TANDEMIX_SECRET_ACCESS_KEY= s e \n"
            "RCLONE_CONFIG_TANDEMIX_REGION=eu-1\n"
            "RCLONE_CONFIG_TANDEMIX_ENDPOINT=http://h:1\n"
            "RCLONE_CONFIG_TANDEMIX_FORCE_PATH_STYLE=false\n");
  EXPECT_EQ(env_text(build_object_storage_rclone_env(deserialize_object_storage_profile(swift_profile()).value(),
                                                     "pw")),
            "RCLONE_CONFIG_TANDEMIX_TYPE=swift\n"
            "RCLONE_CONFIG_TANDEMIX_ENV_AUTH=false\n"
            "RCLONE_CONFIG_TANDEMIX_USER=ann\n"
            "RCLONE_CONFIG_TANDEMIX_KEY=pw\n"
            "RCLONE_CONFIG_TANDEMIX_AUTH=https://k/identity/v3\n"
            "RCLONE_CONFIG_TANDEMIX_TENANT=proj\n"
            "RCLONE_CONFIG_TANDEMIX_DOMAIN=\n"
            "RCLONE_CONFIG_TANDEMIX_TENANT_DOMAIN=\n"
            "RCLONE_CONFIG_TANDEMIX_REGION=\n");
}

TEST(ObjectStorageProfileTest, SwiftAddressAndContainerRoots) {
  // Picks the sign-in address out of the settings. If the pair were absent, the answer "none"
  // would fail the comparison with a readable text.
  const auto auth = [](const std::string& endpoint) {
    json value = swift_profile();
    value["endpoint"] = endpoint;
    // The pairs are returned by value and live for the whole loop; the profile they were made from
    // is needed only during the call.
    for (const auto& [name, v] : build_object_storage_rclone_env(deserialize_object_storage_profile(value).value(), "")) {
      if (name == "RCLONE_CONFIG_TANDEMIX_AUTH") return v;
    }
    return std::string("none");
  };
  EXPECT_EQ(auth("https://k/"), "https://k/identity/v3");
  // The endpoint already ends with the identity path once its slash is gone, so the path must not
  // appear a second time.
  EXPECT_EQ(auth("https://k/identity/v3/"), "https://k/identity/v3");
  // Reads the profile afresh with the given container, without validation, as the root is derived
  // from the container and protocol alone.
  const auto root = [](json value, const std::string& container) {
    value["container"] = container;
    return object_storage_container_root(deserialize_object_storage_profile(value).value());
  };
  // For S3 the outer slashes go and only the bucket is lower-cased, while the prefix "Photos"
  // keeps its capital. The same container under Swift, next, keeps its case throughout.
  EXPECT_EQ(root(s3_profile(), "/MyBucket/Photos/"), "TANDEMIX:mybucket/Photos");
  EXPECT_EQ(root(swift_profile(), "/MyBucket/Photos/"), "TANDEMIX:MyBucket/Photos");
  EXPECT_EQ(root(s3_profile(), "MyBucket"), "TANDEMIX:mybucket");
  // An empty container leaves the bare remote, which stands for all buckets of the account.
  EXPECT_EQ(root(s3_profile(), ""), "TANDEMIX:");
}

}  // namespace
}  // namespace tandemix::remote
