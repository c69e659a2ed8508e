// The connection test against the sandboxed Dovecot on its TLS, STLS and plain ports: it
// reports what answered, and a STLS place whose server cannot upgrade does not count.

#include <gtest/gtest.h>

#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "tests/support/scripted_seams.h"
#include "tests/transfer/dovecot_sandbox.h"
#include "transfer/server_probe.h"

namespace kestrel {
namespace {

using S = TConnectionSecurity;

TEST(ServerProbePop3Test, PlacesOfTheDovecotSandbox) {
  std::optional<test::DovecotSandbox> sandbox = test::DovecotSandbox::Load(KESTREL_DOVECOT_DIR);
  if (!sandbox) GTEST_SKIP() << "the Dovecot sandbox is not running (ctest starts it)";
  test::CountingPump pump;
  TProbeOptions options;
  options.caFile = sandbox->caFile;
  // The server without TLS refuses the upgrade; the one after it answers on STLS; the
  // last is never tried.
  const std::vector<TServerPlace> places = {
      {"127.0.0.1", sandbox->plainPort, S::kStartTls},
      {"127.0.0.1", sandbox->pop3Port, S::kStartTls},
      {"127.0.0.1", sandbox->pop3sPort, S::kImplicitTls},
  };
  const std::vector<TProbeResult> results = ProbeServers(TProbeProtocol::kPOP3, places, pump, options);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_FALSE(results[0].answered);
  EXPECT_EQ(results[0].failure, LoadFormat(text::kErrorNoStls, {"127.0.0.1"}));
  EXPECT_TRUE(results[1].answered) << results[1].failure;
  EXPECT_GT(pump.calls, 0);

  struct Row {
    const char* name;
    TServerPlace place;
    std::string caFile;
    bool answers;
  };
  const Row rows[] = {
      {"implicit TLS", {"127.0.0.1", sandbox->pop3sPort, S::kImplicitTls}, sandbox->caFile, true},
      {"plain, no TLS asked", {"127.0.0.1", sandbox->plainPort, S::kNone}, {}, true},
      {"TLS from an unknown CA", {"127.0.0.1", sandbox->pop3sPort, S::kImplicitTls},
       sandbox->wrongCaFile, false},
      {"TLS asked of a plain port", {"127.0.0.1", sandbox->plainPort, S::kImplicitTls},
       sandbox->caFile, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TProbeOptions rowOptions;
    rowOptions.caFile = row.caFile;
    const std::vector<TProbeResult> one =
        ProbeServers(TProbeProtocol::kPOP3, {row.place}, pump, rowOptions);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].answered, row.answers) << one[0].failure;
    EXPECT_EQ(one[0].failure.empty(), row.answers);
  }
}

TEST(ServerProbePop3Test, AnUnusedPortIsReportedAndTheNextPlaceTried) {
  test::CountingPump pump;
  // Port 1 on loopback: nothing listens there, so the connection is refused at once.
  const std::vector<TProbeResult> results = ProbeServers(
      TProbeProtocol::kPOP3, {{"127.0.0.1", 1, S::kImplicitTls}, {"127.0.0.1", 1, S::kStartTls}},
      pump);
  ASSERT_EQ(results.size(), 2u);
  for (const TProbeResult& result : results) {
    EXPECT_FALSE(result.answered);
    EXPECT_FALSE(result.failure.empty());
  }
}

}  // namespace
}  // namespace kestrel
