/*
 * Checks the table between errno names and numbers in both directions, against constants and
 * against the C library, and then the test for transient network errors, first on bare numbers and
 * then on IoError values.
 */
#include "platform/errno_names.h"

#include <cstring>

#include <gtest/gtest.h>

#include "platform/io_error.h"

namespace tandemix {
namespace {

TEST(ErrnoNames, NamesGiveThisSystemsValuesIncludingAliases) {
  // Two names may share one number: EWOULDBLOCK must give EAGAIN's value, and ENOATTR that of
  // ENODATA.
  const std::pair<const char*, int> cases[] = {
      {"EPERM", EPERM},          {"ENOENT", ENOENT},         {"ENOTEMPTY", ENOTEMPTY},
      {"EBUSY", EBUSY},          {"ENOTTY", ENOTTY},         {"EXDEV", EXDEV},
      {"ENOATTR", ENODATA},      {"EOPNOTSUPP", ENOTSUP},    {"ENOTSUP", ENOTSUP},
      {"EWOULDBLOCK", EAGAIN},   {"ETIMEDOUT", ETIMEDOUT},   {"EHOSTDOWN", EHOSTDOWN},
  };
  for (const auto& [name, value] : cases) EXPECT_EQ(errno_value(name), value) << name;
  EXPECT_EQ(ENOATTR, ENODATA);
}

TEST(ErrnoNames, UnknownOrMisspelledNamesHaveNoValue) {
  // Lookup is exact: lower case, a trailing space or a number written as text must not match.
  for (const char* name : {"", "EFOO", "enoent", "ENOENT ", "2"}) {
    EXPECT_EQ(errno_value(name), std::nullopt) << name;
  }
  EXPECT_EQ(errno_name(0), "");
  EXPECT_EQ(errno_name(-1), "");
  EXPECT_EQ(errno_name(4096), "");
}

TEST(ErrnoNames, TableAgreesWithTheCLibraryForEveryNumber) {
  // Linux error numbers end at 133 (EHWPOISON), hence the bound.
  for (int value = 1; value < 134; ++value) {
    const char* libc = strerrorname_np(value);
    // Linux leaves gaps in the numbering, such as 41 and 58, for which the C library returns null.
    if (!libc) continue;
    EXPECT_EQ(errno_value(libc), value) << libc;
    // Compares numbers after the round trip, not spellings, because the table may prefer another
    // alias than the C library does.
    EXPECT_EQ(errno_value(errno_name(value)), value) << value;
  }
}

TEST(ErrnoNames, TransientNetworkErrorsAreExactlyTheElevenNamed) {
  const std::pair<int, bool> cases[] = {
      {EINTR, true},       {EPIPE, true},         {EAGAIN, true},        {ENETDOWN, true},
      {ENETUNREACH, true}, {ENETRESET, true},     {ECONNABORTED, true},  {ECONNRESET, true},
      {ETIMEDOUT, true},   {EHOSTDOWN, true},     {EHOSTUNREACH, true},  {0, false},
      {ENOENT, false},     {EBUSY, false},        {ENOTEMPTY, false},    {ECONNREFUSED, false},
      {EIO, false},        {ENOTCONN, false},     {ESTALE, false},       {EACCES, false},
  };
  // ECONNREFUSED, ENOTCONN and ESTALE concern connections or network file systems too, but must
  // stay outside the transient set.
  for (const auto& [value, transient] : cases) {
    EXPECT_EQ(is_transient_network_errno(value), transient) << errno_name(value);
  }
}

TEST(ErrnoNames, OnlyErrorsCarryingANumberCanBeTransient) {
  EXPECT_TRUE(is_transient_network_error(IoError::from_errno(ECONNRESET, "/net/a")));
  EXPECT_FALSE(is_transient_network_error(IoError::from_errno(ENOENT)));
  // Neither the kind nor the text may count: Interrupted is not taken for EINTR, nor this message
  // for ECONNRESET.
  EXPECT_FALSE(is_transient_network_error(IoError::own(IoErrorKind::Interrupted, "cancelled")));
  EXPECT_FALSE(is_transient_network_error(IoError::own(IoErrorKind::Other, "Connection reset by peer")));
}

}  // namespace
}  // namespace tandemix
