/*
 * Checks the lookup at two levels: against a keyring with stored items, where attributes pass
 * through libsecret and the port parser, and directly on hand-made structs, where the selection
 * rules stand alone. A table drives the keyring cases in two passes, first storing and then
 * looking up. The case without a service covers the path where the search brings no items.
 */
#include "platform/network_passwords.h"

#include <gtest/gtest.h>

#include "../../tests/support/keyring_session.h"
#include "../../tests/support/network_password_items.h"

namespace tandemix {
namespace {

using Attributes = std::vector<std::pair<std::string, std::string>>;

struct StoredItem {
  // Raw attribute text, so a port is stored as a string such as "8081" and leaving out a pair
  // tests an absent attribute.
  Attributes attributes;
  std::string password;
};

struct LookupCase {
  const char* what;
  std::vector<StoredItem> items;  // each case has a server name of its own
  std::string host;
  long port;
  std::optional<std::string> user;  // expected; none when nothing may match
};

TEST(NetworkPasswords, ChosenByHostPortAndProtocolInARealKeyring) {
  TX_RERUN_IN_KEYRING_SESSION();
  const std::vector<LookupCase> cases = {
      {"an http item at the port", {{{{"server", "p.test"}, {"port", "8081"}, {"protocol", "http"}, {"user", "ann"}}, "pw\"1"}},
       "p.test", 8081, "ann"},
      {"another port", {{{{"server", "o.test"}, {"port", "8082"}, {"protocol", "http"}, {"user", "ann"}}, "pw"}},
       "o.test", 8083, std::nullopt},
      {"an smb item without a port", {{{{"server", "s.test"}, {"protocol", "smb"}, {"user", "ann"}}, "pw"}},
       "s.test", 80, std::nullopt},
      {"https at 443", {{{{"server", "h.test"}, {"port", "443"}, {"protocol", "https"}, {"user", "hal"}}, "pw"}},
       "h.test", 443, "hal"},
      {"the equal port beats no port",
       {{{{"server", "e.test"}, {"protocol", "dav"}, {"user", "noport"}}, "pw"},
        {{{"server", "e.test"}, {"port", "8084"}, {"protocol", "davs"}, {"user", "equal"}}, "pw"}},
       "e.test", 8084, "equal"},
      {"an empty user", {{{{"server", "u.test"}, {"port", "8085"}, {"protocol", "http"}, {"user", ""}}, "pw"}},
       "u.test", 8085, std::nullopt},
      {"another host", {}, "p.test.other", 8081, std::nullopt},
  };
  // All items are stored before the first lookup, so each lookup has to ignore the items of the
  // other cases. The case "another host" stores nothing itself and relies on the p.test item being
  // there.
  for (const LookupCase& c : cases) {
    for (const StoredItem& item : c.items) {
      ASSERT_TRUE(test_support::store_network_password(item.attributes, item.password)) << c.what;
    }
  }
  for (const LookupCase& c : cases) {
    const auto found = read_internet_password(c.host, c.port);
    // Has to be an ASSERT: once both sides agree, a found login implies an expected user, which
    // the dereference below needs.
    ASSERT_EQ(found.has_value(), c.user.has_value()) << c.what;
    if (found) {
      EXPECT_EQ(found->user, *c.user) << c.what;
    }
  }
  // The quote in the stored password has to come back unchanged.
  EXPECT_EQ(read_internet_password("p.test", 8081)->password, "pw\"1");
}

TEST(NetworkPasswords, NoSecretServiceGivesNone) {
  TX_RERUN_WITHOUT_SESSION_BUS();
  EXPECT_FALSE(read_internet_password("127.0.0.1", 80).has_value());
}

TEST(NetworkPasswords, ChoiceOverItems) {
  const std::vector<NetworkPasswordItem> items = {
      {"dav.test", std::nullopt, std::nullopt, "any", "pw"},
      {"dav.test", 0L, std::string("ftp"), "ftp", "pw"},
      {"dav.test", 8080L, std::nullopt, "eight", ""},  // no password: never chosen
  };
  // The portless first item wins: the second falls out for its ftp protocol, and the third for its
  // empty password before its equal port is looked at.
  EXPECT_EQ(choose_network_password(items, "dav.test", 8080)->user, "any");
  // Host names are compared byte for byte, so a difference in case is a different server.
  EXPECT_FALSE(choose_network_password(items, "DAV.test", 8080).has_value());
}

}  // namespace
}  // namespace tandemix
