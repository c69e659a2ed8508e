// The provider table built into the program and the guesses for other domains.

#include <gtest/gtest.h>

#include <set>

#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "settings/exception.h"
#include "transfer/mail_provider.h"

namespace kestrel {
namespace {

// Checks how server settings are found for a mail address. AddressDomain takes the domain from the
// address and FindProvider looks it up in the built-in table, giving null for an unknown one; the
// guess functions build candidate servers from the domain name alone. The table's parser is also
// run on rows made up here, so its errors can be tested apart from the built-in data.
TEST(MailProviderTest, EveryRowOfTheBuiltInTableIsWellFormed) {
  const std::vector<TMailProvider>& table = ProviderTable();
  ASSERT_GE(table.size(), 11u);
  // One set serves the whole table, so a domain repeated in another row is caught as well as one
  // repeated within a row.
  std::set<std::string> domains;
  for (const TMailProvider& provider : table) {
    ASSERT_FALSE(provider.domains.empty());
    for (const std::string& domain : provider.domains) {
      EXPECT_TRUE(domains.insert(domain).second) << domain << " is named twice";
    }
    for (const TServerPlace* place : {&provider.pop3, &provider.smtp}) {
      SCOPED_TRACE(place->host);
      EXPECT_TRUE(IsHostName(place->host));
      EXPECT_GT(place->port, 0);
      // A password sent to a provider always travels under TLS.
      EXPECT_NE(place->security, TConnectionSecurity::kNone);
    }
  }
  // The set compares exact bytes, so these names must stand in the table in lower case.
  for (const char* domain : {"qq.com", "foxmail.com", "163.com", "126.com", "yeah.net", "sina.com",
                             "sohu.com", "aliyun.com", "gmail.com", "outlook.com", "yahoo.com"}) {
    EXPECT_TRUE(domains.count(domain)) << domain;
  }
}

// The rows mix letter case and a display name into the addresses, and two different domains,
// qq.com and foxmail.com, lead to the same POP3 host.
TEST(MailProviderTest, AnAddressFindsItsProvider) {
  struct Row {
    const char* address;
    const char* pop3;
    uint16_t smtpPort;
    TConnectionSecurity smtpSecurity;
    TProviderPassword password;
  };
  const Row rows[] = {
      {"zhang@QQ.com", "pop.qq.com", 465, TConnectionSecurity::kImplicitTls,
       TProviderPassword::kAuthorizationCode},
      {"Li Si <li@Foxmail.COM>", "pop.qq.com", 465, TConnectionSecurity::kImplicitTls,
       TProviderPassword::kAuthorizationCode},
      {"wang@163.com", "pop.163.com", 465, TConnectionSecurity::kImplicitTls,
       TProviderPassword::kAuthorizationCode},
      {"someone@outlook.com", "outlook.office365.com", 587, TConnectionSecurity::kStartTls,
       TProviderPassword::kAppPassword},
      {"a@aliyun.com", "pop.aliyun.com", 465, TConnectionSecurity::kImplicitTls,
       TProviderPassword::kLogin},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.address);
    const TMailProvider* provider = FindProvider(AddressDomain(row.address));
    // The pointer is dereferenced below, so a miss has to end the test here.
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ(provider->pop3.host, row.pop3);
    EXPECT_EQ(provider->pop3.port, 995);
    EXPECT_EQ(provider->smtp.port, row.smtpPort);
    EXPECT_EQ(provider->smtp.security, row.smtpSecurity);
    EXPECT_EQ(provider->password, row.password);
  }
  EXPECT_EQ(FindProvider("example.org"), nullptr);
  // Text without an at-sign must also end in null, not in some provider.
  EXPECT_EQ(FindProvider(AddressDomain("no at-sign")), nullptr);
  // A subdomain is another provider's business.
  EXPECT_EQ(FindProvider("mail.qq.com.example"), nullptr);
}

TEST(MailProviderTest, BadRowsAreReportedWithTheirLine) {
  // A full row has eight fields separated by tabs: domains, then host, port and security for POP3
  // and again for SMTP, then the password kind. Each row here breaks one rule only, so a row that
  // parses points at the check that failed.
  const char* rows[] = {
      "a.com\tpop.a.com\t995\tTLS\tsmtp.a.com\t465\tTLS",              // a field short
      "a.com\tpop.a.com\t99999\tTLS\tsmtp.a.com\t465\tTLS\tlogin",     // port too large
      "a.com\tpop.a.com\t0\tTLS\tsmtp.a.com\t465\tTLS\tlogin",         // port 0
      "a.com\tpop a.com\t995\tTLS\tsmtp.a.com\t465\tTLS\tlogin",       // blank in a host
      "a.com\t-pop.a.com\t995\tTLS\tsmtp.a.com\t465\tTLS\tlogin",      // hyphen at a label start
      "a.com\tpop.a.com\t995\tSSL\tsmtp.a.com\t465\tTLS\tlogin",       // unknown security
      "a.com\tpop.a.com\t995\tTLS\tsmtp.a.com\t465\tTLS\tpassword",    // unknown password kind
      "a.com,\tpop.a.com\t995\tTLS\tsmtp.a.com\t465\tTLS\tlogin",      // empty domain
  };
  for (const char* row : rows) {
    SCOPED_TRACE(row);
    try {
      ParseProviderTable(std::string("# comment\n\n") + row + "\n");
      // Unlike FAIL, this does not leave the test, so the remaining rows are still tried.
      ADD_FAILURE() << "parsed";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), LoadFormat(text::kErrorProviderTableLine, {3}));
    }
  }
  // One row covers the accepted variations: the comma gives two domains, B.com and POP.b.com are
  // lowered, the line may end in CRLF, and None is a valid security for the parser.
  const std::vector<TMailProvider> good =
      ParseProviderTable("B.com,c.org\tPOP.b.com\t995\tTLS\tsmtp.b.com\t25\tNone\tlogin\r\n");
  ASSERT_EQ(good.size(), 1u);
  EXPECT_EQ(good[0].domains, (std::vector<std::string>{"b.com", "c.org"}));
  EXPECT_EQ(good[0].pop3, (TServerPlace{"pop.b.com", 995, TConnectionSecurity::kImplicitTls}));
  EXPECT_EQ(good[0].smtp, (TServerPlace{"smtp.b.com", 25, TConnectionSecurity::kNone}));
}

TEST(MailProviderTest, OtherDomainsGetTlsGuessesFirstAndNeverPlainOnes) {
  const std::vector<TServerPlace> pop3 = GuessPOP3Servers("Example.ORG");
  ASSERT_FALSE(pop3.empty());
  EXPECT_EQ(pop3.front(), (TServerPlace{"pop.example.org", 995, TConnectionSecurity::kImplicitTls}));
  const std::vector<TServerPlace> smtp = GuessSMTPServers("example.org");
  ASSERT_FALSE(smtp.empty());
  EXPECT_EQ(smtp.front(), (TServerPlace{"smtp.example.org", 465, TConnectionSecurity::kImplicitTls}));
  for (const auto* list : {&pop3, &smtp}) {
    // Set at the first STARTTLS entry; an implicit TLS entry after that fails. The order TLS,
    // STARTTLS passes and STARTTLS, TLS does not.
    bool startTlsSeen = false;
    for (const TServerPlace& place : *list) {
      EXPECT_NE(place.security, TConnectionSecurity::kNone);
      if (place.security == TConnectionSecurity::kStartTls) startTlsSeen = true;
      else EXPECT_FALSE(startTlsSeen) << "TLS after STARTTLS: " << place.host;
    }
    // Without a STARTTLS entry the order check above would have proved nothing, so each list must
    // hold at least one.
    EXPECT_TRUE(startTlsSeen);
  }
  // Nothing to guess from a domain that is no host name.
  EXPECT_TRUE(GuessPOP3Servers("").empty());
  EXPECT_TRUE(GuessSMTPServers("bad domain").empty());
}

}  // namespace
}  // namespace kestrel
