// The connection test against the SMTP test server on its TLS, STARTTLS and plain ports.

#include <gtest/gtest.h>

#include "tests/support/scripted_seams.h"
#include "tests/transfer/smtp_test_server.h"
#include "transfer/server_probe.h"

namespace kestrel {
namespace {

using S = TConnectionSecurity;

// Checks that a place counts as answered only if the security asked of it can be had: the plain
// port is reachable, but an upgrade it does not offer makes the probe fail.
TEST(ServerProbeSmtpTest, PlacesOfTheTestServer) {
  test::SmtpTestServer server;
  if (!server.Load()) GTEST_SKIP() << "the SMTP test server is not running (ctest starts it)";
  test::CountingPump pump;
  struct Row {
    const char* name;
    TServerPlace place;
    bool answers;
  };
  const Row rows[] = {
      {"STARTTLS", {"127.0.0.1", server.Port(), S::kStartTls}, true},
      {"implicit TLS", {"127.0.0.1", server.TlsPort(), S::kImplicitTls}, true},
      {"STARTTLS asked of a server without it", {"127.0.0.1", server.PlainPort(), S::kStartTls},
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TProbeOptions options;
    options.caFile = server.Ca();
    // Each place gets a call of its own, because ProbeServers stops at the first one that answers
    // and would leave later rows untried.
    const std::vector<TProbeResult> one = ProbeServers(TProbeProtocol::kSMTP, {row.place}, pump, options);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].answered, row.answers) << one[0].failure;
  }
}

}  // namespace
}  // namespace kestrel
