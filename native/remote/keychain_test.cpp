#include "remote/keychain.h"

#include <gtest/gtest.h>

#include "../../tests/support/keyring_session.h"
#include "platform/secret_store.h"

namespace tandemix::remote {
namespace {

RemoteSpec sftp(std::optional<std::uint16_t> port) {
  RemoteSpec s;
  s.protocol = RemoteProtocol::Sftp;
  s.host = "files.example.com";
  s.username = "ann";
  s.port = port;
  return s;
}

std::string text_of(const Status& s) { return s ? std::string() : s.error().text(); }

TEST(Keychain, ServerPasswordsAreKeptExactlyUnderTheDescriptor) {
  TX_RERUN_IN_KEYRING_SESSION();
  EXPECT_EQ(read_remote_password(sftp(std::nullopt)).value(), std::nullopt);
  ASSERT_EQ(text_of(save_remote_password(sftp(std::nullopt), "  spaced  ")), "");
  EXPECT_EQ(read_remote_password(sftp(22)).value(), "  spaced  ") << "port 22 is the default's item";
  EXPECT_EQ(read_remote_password(sftp(2222)).value(), std::nullopt);
  RemoteSpec other_path = sftp(22);
  other_path.path = "/elsewhere";
  other_path.label = "Other";
  EXPECT_EQ(read_remote_password(other_path).value(), "  spaced  ");

  RemoteSpec bad_host = sftp(22);
  bad_host.host = "bad host";
  EXPECT_EQ(text_of(save_remote_password(bad_host, "")), "err.remote.emptyPassword") << "tested first";
  EXPECT_EQ(text_of(save_remote_password(bad_host, "pw")), "err.remote.host");
  RemoteSpec bad_user = sftp(22);
  bad_user.username = "a b";
  EXPECT_EQ(text_of(save_remote_password(bad_user, "pw")), "err.remote.host");
  EXPECT_EQ(read_remote_password(bad_user).error().text(), "err.remote.host");

  ASSERT_TRUE(store_secret(kRemotePasswordService, remote_descriptor(sftp(2222)), "\xff\xfe"));
  EXPECT_EQ(read_remote_password(sftp(2222)).error().text(), "err.remote.badKeychainEntry");
}

TEST(Keychain, ProfileIdsAndSecretsAreChecked) {
  const struct {
    std::string id;
    bool valid;
  } ids[] = {{"object-1", true},          {std::string(256, 'a'), true}, {std::string(257, 'a'), false},
             {"   ", false},               {"", false},                  {"a\tb", false},
             {"a\xc2\x85" "b", false},     {" padded ", true},           {"Bücher", true}};
  for (const auto& c : ids) EXPECT_EQ(validate_profile_id(c.id), c.valid) << c.id;
  // Refused before the keychain is asked, so no session is needed.
  EXPECT_EQ(text_of(save_object_storage_secret("p", "")), "err.objectStorage.secret");
  EXPECT_EQ(text_of(save_object_storage_secret("p", "key\n")), "err.objectStorage.secret");
  EXPECT_EQ(text_of(save_object_storage_secret("p", "a\rb")), "err.objectStorage.secret");
  EXPECT_EQ(text_of(save_object_storage_secret("  ", "key")), "err.objectStorage.secret");
  EXPECT_EQ(has_object_storage_secret("\t").error().text(), "err.objectStorage.profile");
  EXPECT_EQ(text_of(forget_object_storage_secret("")), "err.objectStorage.profile");
}

TEST(Keychain, ObjectStorageSecretsImportPortaviasAndComeBackAfterForgetting) {
  TX_RERUN_IN_KEYRING_SESSION();
  EXPECT_EQ(has_object_storage_secret("p1").value(), false);
  EXPECT_EQ(load_object_storage_secret("p1").error().text(), "err.objectStorage.secretMissing");
  ASSERT_EQ(text_of(save_object_storage_secret("own", " kept spaces ")), "");
  EXPECT_EQ(load_object_storage_secret("own").value(), " kept spaces ");

  ASSERT_TRUE(store_secret(kPortaviaObjectStorageService, "p1", "theirs"));
  EXPECT_EQ(has_object_storage_secret("p1").value(), true);
  EXPECT_EQ(find_secret(kObjectStorageService, "p1"), "theirs") << "copied into the own service";
  ASSERT_EQ(text_of(save_object_storage_secret("p1", "mine")), "");
  EXPECT_EQ(load_object_storage_secret("p1").value(), "mine") << "the own item wins";

  ASSERT_EQ(text_of(forget_object_storage_secret("p1")), "");
  EXPECT_EQ(find_secret(kPortaviaObjectStorageService, "p1"), "theirs") << "Portavia's item stays";
  EXPECT_EQ(has_object_storage_secret("p1").value(), true);
  EXPECT_EQ(load_object_storage_secret("p1").value(), "theirs");
  EXPECT_EQ(text_of(forget_object_storage_secret("never-stored")), "");

  ASSERT_TRUE(store_secret(kObjectStorageService, "bad", "\xc3"));
  EXPECT_EQ(has_object_storage_secret("bad").error().text(), "err.objectStorage.secret");
  ASSERT_TRUE(store_secret(kPortaviaObjectStorageService, "bad-theirs", "\xc3"));
  EXPECT_EQ(load_object_storage_secret("bad-theirs").error().text(), "err.objectStorage.secret");
}

TEST(Keychain, ALockedKeychainReadsAsNothingStored) {
  TX_RERUN_IN_KEYRING_SESSION();
  ASSERT_EQ(text_of(save_remote_password(sftp(22), "pw")), "");
  ASSERT_EQ(text_of(save_object_storage_secret("p1", "s")), "");
  ASSERT_TRUE(test_support::lock_default_keyring());
  EXPECT_EQ(read_remote_password(sftp(22)).value(), std::nullopt);
  EXPECT_EQ(has_object_storage_secret("p1").value(), false);
}

TEST(Keychain, WithoutASessionBusNothingIsStoredAndWritesSayWhy) {
  TX_RERUN_WITHOUT_SESSION_BUS();
  EXPECT_EQ(read_remote_password(sftp(22)).value(), std::nullopt);
  EXPECT_EQ(has_object_storage_secret("p1").value(), false);
  EXPECT_EQ(text_of(save_remote_password(sftp(22), "pw")), "Cannot autolaunch D-Bus without X11 $DISPLAY");
  EXPECT_EQ(text_of(save_object_storage_secret("p1", "s")), "Cannot autolaunch D-Bus without X11 $DISPLAY");
}

}  // namespace
}  // namespace tandemix::remote
