/*
 * Exercises the secret functions against a real secret service, reached through the rerun macros
 * that open each test. Together the tests cover the normal life of an item, an item stored under
 * another schema, a locked keyring and a missing session bus. The last two show the asymmetry
 * callers rely on: reads come back empty, while writes carry the service's message.
 */
#include "platform/secret_store.h"

#include <libsecret/secret.h>

#include <gtest/gtest.h>

#include "../../tests/support/keyring_session.h"

namespace tandemix {
namespace {

constexpr const char* kService = "com.example.tandemix-test";

TEST(SecretStore, AddUpdateFindAndDeleteInAKeyring) {
  TX_RERUN_IN_KEYRING_SESSION();
  EXPECT_FALSE(find_secret(kService, "ann").has_value());
  Status first = store_secret(kService, "ann", "first");
  ASSERT_TRUE(first) << first.error().text();
  ASSERT_TRUE(store_secret(kService, "bob", " spaced "));
  // The same service and account as the first item, with a new value.
  ASSERT_TRUE(store_secret(kService, "ann", "second"));  // replaces, never a second item
  EXPECT_EQ(find_secret(kService, "ann"), "second");
  EXPECT_EQ(find_secret(kService, "bob"), " spaced ");
  EXPECT_FALSE(find_secret("com.example.other", "ann").has_value());

  // The length 3 is given because the literal holds a NUL after its first byte.
  const std::string raw("\xff\x00z", 3);  // any bytes: the caller decides what is readable
  ASSERT_TRUE(store_secret(kService, "raw", raw));
  EXPECT_EQ(find_secret(kService, "raw"), raw);

  ASSERT_TRUE(delete_secret(kService, "ann"));
  EXPECT_FALSE(find_secret(kService, "ann").has_value());
  EXPECT_TRUE(delete_secret(kService, "ann")) << "a missing item counts as deleted";
  // Deleting ann must leave the other account of the same service alone, so both attributes have
  // to take part in the match.
  EXPECT_EQ(find_secret(kService, "bob"), " spaced ");
}

TEST(SecretStore, FindsAnItemThatAnotherProgramStoredUnderItsOwnSchema) {
  TX_RERUN_IN_KEYRING_SESSION();
  // SECRET_SCHEMA_NONE stores the schema's name with the item. find_secret still matches because
  // its own schema ignores names and both use the attributes service and account.
  const SecretSchema foreign = {"com.example.Portavia", SECRET_SCHEMA_NONE,
                                {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                 {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                 {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  ASSERT_TRUE(secret_password_store_sync(&foreign, SECRET_COLLECTION_DEFAULT, "theirs", "s3cret",
                                         nullptr, nullptr, "service", kService, "account", "p1", nullptr));
  EXPECT_EQ(find_secret(kService, "p1"), "s3cret");
}

TEST(SecretStore, ALockedKeyringReadsAsAbsentAndRefusesWrites) {
  TX_RERUN_IN_KEYRING_SESSION();
  ASSERT_TRUE(store_secret(kService, "ann", "pw"));
  // The item is stored before the lock, so its absence below comes from the locked keyring and not
  // from a missing item.
  ASSERT_TRUE(test_support::lock_default_keyring());
  EXPECT_FALSE(find_secret(kService, "ann").has_value());
  Status stored = store_secret(kService, "ann", "new");
  ASSERT_FALSE(stored);
  // The exact wording belongs to the keyring service, so a service that words it differently fails
  // this check.
  EXPECT_EQ(stored.error().text(), "Cannot create an item in a locked collection");
}

TEST(SecretStore, WithoutASessionBusReadsAreAbsentAndWritesSayWhy) {
  TX_RERUN_WITHOUT_SESSION_BUS();
  EXPECT_FALSE(find_secret(kService, "ann").has_value());
  Status stored = store_secret(kService, "ann", "pw");
  ASSERT_FALSE(stored);
  // The text comes from GLib's D-Bus code and reaches the caller unchanged.
  EXPECT_EQ(stored.error().text(), "Cannot autolaunch D-Bus without X11 $DISPLAY");
  Status deleted = delete_secret(kService, "ann");
  // Unlike a missing item, an unreachable service makes deletion fail.
  ASSERT_FALSE(deleted);
  EXPECT_EQ(deleted.error().text(), "Cannot autolaunch D-Bus without X11 $DISPLAY");
}

}  // namespace
}  // namespace tandemix
