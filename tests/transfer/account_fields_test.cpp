// The server fields following the e-mail address: only the fields that still hold what
// the old address gave change, and a provider's address brings its servers.

#include <gtest/gtest.h>

#include "transfer/account_fields.h"

namespace kestrel {
namespace {

using S = TConnectionSecurity;

// FollowAddress edits the fields in place and returns the provider whose servers it filled in, or
// null. Each row therefore checks both the edited fields and whether a provider came back.
TEST(AccountFieldsTest, OnlyFieldsThatFollowedTheOldAddressChange) {
  struct Row {
    const char* name;
    const char* oldAddress;
    const char* newAddress;
    TServerFields before;
    TServerFields after;
    bool provider;
  };
  // A default endpoint stands for a port and security that nobody has chosen; leaving a provider
  // must bring the fields back to it.
  const TSecureEndpoint defaults;
  const TSecureEndpoint startTls587{S::kStartTls, 587, {}};
  const Row rows[] = {
      {"A at H to B at K; E_SMTP held another host", "a@h.example", "b@k.example",
       {"A", "other.example", "H.example", defaults, defaults},
       {"b", "other.example", "k.example", defaults, defaults}, false},
      {"an empty old address fills empty fields", "", "zhang@corp.example",
       {"", "", "", defaults, defaults},
       {"zhang", "corp.example", "corp.example", defaults, defaults}, false},
      {"the same address changes nothing", "a@h.example", "a@h.example",
       {"x", "y", "z", defaults, defaults}, {"x", "y", "z", defaults, defaults}, false},
      {"a provider brings its hosts, ports and security", "", "wang@outlook.com",
       {"", "", "", defaults, defaults},
       {"wang", "smtp-mail.outlook.com", "outlook.office365.com", startTls587,
        {S::kImplicitTls, 995, {}}}, true},
      {"from a provider to another domain, its servers go", "wang@outlook.com", "wang@corp.example",
       {"wang", "smtp-mail.outlook.com", "outlook.office365.com", startTls587,
        {S::kImplicitTls, 995, {}}},
       {"wang", "corp.example", "corp.example", defaults, defaults}, false},
      {"typed servers stay at a provider's address", "a@h.example", "a@qq.com",
       {"a", "mine.example", "mine.example", {S::kNone, 25, {}}, {S::kNone, 110, {}}},
       {"a", "mine.example", "mine.example", {S::kNone, 25, {}}, {S::kNone, 110, {}}}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Works on a copy, since the rows are const and the call changes what it is given.
    TServerFields fields = row.before;
    const TMailProvider* provider = FollowAddress(row.oldAddress, row.newAddress, fields);
    EXPECT_EQ(provider != nullptr, row.provider);
    EXPECT_EQ(fields.account, row.after.account);
    EXPECT_EQ(fields.smtpHost, row.after.smtpHost);
    EXPECT_EQ(fields.pop3Host, row.after.pop3Host);
    EXPECT_EQ(fields.smtp, row.after.smtp);
    EXPECT_EQ(fields.pop3, row.after.pop3);
  }
}

// The cut is at the first at sign, so "user@a@b" gives "user" and not "user@a". Text without one
// is returned whole, and a leading one leaves an empty account.
TEST(AccountFieldsTest, AnAccountIsWhatStandsBeforeTheFirstAtSign) {
  EXPECT_EQ(AccountName("user@host"), "user");
  EXPECT_EQ(AccountName("user@a@b"), "user");
  EXPECT_EQ(AccountName("user"), "user");
  EXPECT_EQ(AccountName("@host"), "");
}

}  // namespace
}  // namespace kestrel
