/*
 * Checks the JSON reader of the NFS request from three sides: defaults for absent keys, a full
 * request, and the exact error text for each kind of bad value. The cases call the parser directly
 * with literals built in place, so they need no server and share no state.
 */
#include "volumes/nfs_spec.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tandemix {
namespace {

using nlohmann::json;

TEST(NfsSpecJson, MissingOptionalKeysTakeTheDefaultsAndOthersAreIgnored) {
  // "Version" with a capital differs from the key "version", so its number is ignored; were keys
  // matched without regard to case, this 7 would fail the parse.
  Result<NfsSpec> spec = read_nfs_spec_json(json{{"host", "nas"}, {"path", "/export"}, {"Version", 7}});
  ASSERT_TRUE(spec) << spec.error().text();
  EXPECT_EQ(spec.value().host, "nas");
  EXPECT_EQ(spec.value().path, "/export");
  EXPECT_EQ(spec.value().version, NfsVersion::Auto);
  EXPECT_EQ(spec.value().security, NfsSecurity::Auto);
  EXPECT_EQ(spec.value().transport, NfsTransport::Auto);
  EXPECT_EQ(spec.value().realm, "");
  EXPECT_EQ(spec.value().label, "");
  EXPECT_FALSE(spec.value().no_locks);
  EXPECT_FALSE(spec.value().allow_insecure);
}

TEST(NfsSpecJson, EveryKeyIsRead) {
  // Each optional key gets a value other than its default, so a reader that is left out or writes
  // to the wrong field shows up below. "v41" is also the last entry of its table and "udp" of its
  // own, which checks that table and enum end alike.
  Result<NfsSpec> spec = read_nfs_spec_json(json{{"host", "h"},        {"path", "/p"},     {"version", "v41"},
                                                 {"security", "krb5i"}, {"realm", "R.L"},   {"transport", "udp"},
                                                 {"noLocks", true},     {"label", "Daten"}, {"allowInsecure", true}});
  ASSERT_TRUE(spec) << spec.error().text();
  EXPECT_EQ(spec.value().version, NfsVersion::V41);
  EXPECT_EQ(spec.value().security, NfsSecurity::Krb5i);
  EXPECT_EQ(spec.value().transport, NfsTransport::Udp);
  EXPECT_EQ(spec.value().realm, "R.L");
  EXPECT_EQ(spec.value().label, "Daten");
  EXPECT_TRUE(spec.value().no_locks);
  EXPECT_TRUE(spec.value().allow_insecure);
}

TEST(NfsSpecJson, BadValuesNameTheirKey) {
  // Covers both required keys when absent, then each kind of reader with a wrong value. A null
  // security counts as present and fails, "TCP" fails on its case alone, and the number 5 is not
  // converted to a string.
  const std::pair<json, std::string> cases[] = {
      {json{{"path", "/p"}}, "NfsSpec key \"host\": expected a string, found no value"},
      {json{{"host", "h"}}, "NfsSpec key \"path\": expected a string, found no value"},
      {json{{"host", "h"}, {"path", "/p"}, {"version", "v5"}},
       "NfsSpec key \"version\": expected one of \"auto\", \"v2\", \"v3\", \"v4\", \"v41\", found string \"v5\""},
      {json{{"host", "h"}, {"path", "/p"}, {"security", nullptr}},
       "NfsSpec key \"security\": expected one of \"auto\", \"sys\", \"krb5\", \"krb5i\", \"krb5p\", found null"},
      {json{{"host", "h"}, {"path", "/p"}, {"transport", "TCP"}},
       "NfsSpec key \"transport\": expected one of \"auto\", \"tcp\", \"udp\", found string \"TCP\""},
      {json{{"host", "h"}, {"path", "/p"}, {"noLocks", "yes"}},
       "NfsSpec key \"noLocks\": expected a boolean, found string \"yes\""},
      {json{{"host", 5}, {"path", "/p"}}, "NfsSpec key \"host\": expected a string, found number 5"},
  };
  for (const auto& [value, message] : cases) {
    Result<NfsSpec> spec = read_nfs_spec_json(value);
    // An assertion here ends the whole test, since the error text can't be read from a successful
    // result; the dump shows which input was accepted.
    ASSERT_FALSE(spec) << value.dump();
    EXPECT_EQ(spec.error().text(), message);
  }
}

}  // namespace
}  // namespace tandemix
