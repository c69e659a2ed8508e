// The session base: the time-out rule, the connect and its trace, a refused connection,
// the socket error table and its texts, and the security settings of a connection.

#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "settings/setup_manager.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "tests/support/scripted_seams.h"
#include "tests/support/temp_dir.h"
#include "tests/transfer/scripted_server.h"
#include "transfer/pop3.h"
#include "transfer/socket_error.h"

namespace kestrel {
namespace {

using test::CountingPump;
using test::ScriptedPrompt;
using test::ScriptedServer;
using test::TempDir;

// The fixture tests drive one TPOP3 over loopback sockets: a scripted server gives a good connect,
// a port released by UnusedPort gives a refusal, and a listener with a full queue gives silence.
// Host and endpoint are set before the connect, and the outcome is read back through the
// callbacks, the exception thrown and the session's own state. UnusedPort binds to port 0 so that
// the system picks a number, reads that number back and closes the socket, which leaves nobody
// listening there. The later tests need no session and pass error codes and setting texts straight
// to the conversion functions.
uint16_t UnusedPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), length);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

// gtest builds a new fixture for each test, so pump counts and session settings do not carry over.
// The pump and the prompt stand before the session because it is constructed from them and must be
// destroyed first.
class SocketSessionTest : public ::testing::Test {
 protected:
  CountingPump pump;
  ScriptedPrompt prompt;
  TPOP3 pop{pump, prompt};
};

TEST_F(SocketSessionTest, TimeOutBelowTwoSecondsStoresSixty) {
  // The limit lies between 1 and 2: 1 is replaced by 60 while 2 is kept. The row with -3 shows
  // that negative values count as too small and are not read as large unsigned ones.
  const std::pair<int16_t, int16_t> rows[] = {{0, 60}, {1, 60}, {-3, 60}, {2, 2}, {45, 45}};
  for (auto [given, stored] : rows) {
    pop.SetTimeOut(given);
    EXPECT_EQ(pop.TimeOut(), stored) << given;
  }
}

TEST_F(SocketSessionTest, DisconnectWithoutAConnectionDoesNothing) {
  EXPECT_NO_THROW(pop.Disconnect());
  EXPECT_NO_THROW(pop.Disconnect());
  EXPECT_FALSE(pop.IsConnected());
}

TEST_F(SocketSessionTest, DottedAddressIsUsedAsItIsAndTracedWithThePort) {
  ScriptedServer server;
  // The server refuses CAPA with -ERR, and the connect must succeed all the same, as IsConnected
  // shows below.
  server.Send("+OK hello\r\n").Expect("CAPA").Send("-ERR\r\n").ReadRest().Run();
  std::vector<std::string> trace;
  std::vector<uint8_t> statuses;
  // Both handlers go in before Connect, because the lines and statuses compared below are reported
  // while it runs.
  pop.OnCommandChange = [&](TSocketSession&, std::string_view line) { trace.emplace_back(line); };
  pop.OnStatusChange = [&](TSocketSession& sender, std::string_view) {
    statuses.push_back(sender.Status());
  };
  pop.SetHost("127.0.0.1");
  pop.SetEndpoint({TConnectionSecurity::kNone, server.Port(), {}});
  pop.Connect();
  EXPECT_TRUE(pop.IsConnected());
  EXPECT_EQ(pop.AddressText(), "127.0.0.1");
  pop.Disconnect();
  pop.Disconnect();
  // The trace is compared after both Disconnect calls, so neither may add a line to it. The
  // address comes first alone and then with the port, and the resolving status is reported even
  // though a dotted address needs no lookup.
  EXPECT_EQ(trace, (std::vector<std::string>{
                       "127.0.0.1", "127.0.0.1: " + std::to_string(server.Port()), "CAPA"}));
  EXPECT_EQ(statuses, (std::vector<uint8_t>{mailstatus::kResolving, mailstatus::kConnecting}));
}

TEST_F(SocketSessionTest, RefusedConnectionSaysSoWithTheHostAndPort) {
  const uint16_t port = UnusedPort();
  pop.SetHost("127.0.0.1");
  pop.SetEndpoint({TConnectionSecurity::kNone, port, {}});
  try {
    // Connect is not called first: ReceiveMail has to open the connection itself and let the
    // connect error through to its caller.
    pop.ReceiveMail();
    FAIL() << "connected to a closed port";
  } catch (const ESocketError& error) {
    EXPECT_EQ(error.Message(),
              std::string(LoadText(text::kErrorConnectingServerFailedServerMay)) + "\r\n\r\n" +
                  LoadFormat(text::kReasonConnectionRefused, {"127.0.0.1", int64_t{port}}));
  }
  EXPECT_FALSE(pop.IsConnected());
}

// A listener whose accept queue is full drops further connection requests unanswered,
// which is a server that does not answer a connect.
TEST_F(SocketSessionTest, ConnectThatIsNeverAnsweredTimesOut) {
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
  // On Linux a backlog of 0 still lets one finished connection wait, so a single client fills the
  // queue. The loop starts two to be sure of it.
  ASSERT_EQ(::listen(listener, 0), 0);
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  std::vector<int> queued;
  for (int i = 0; i < 2; ++i) {
    // Without SOCK_NONBLOCK the test itself would hang in the connect that gets no answer. The
    // descriptors stay open until the end so that the queue stays full.
    queued.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
    ::connect(queued.back(), reinterpret_cast<sockaddr*>(&address), length);
  }
  pop.SetHost("127.0.0.1");
  pop.SetEndpoint({TConnectionSecurity::kNone, ntohs(address.sin_port), {}});
  // Two seconds is the shortest time-out that is stored as given; a 1 would turn into 60 and make
  // the test wait a minute.
  pop.SetTimeOut(2);
  try {
    pop.Connect();
    FAIL() << "the connect was answered";
  } catch (const ETimedOutError& error) {
    EXPECT_NE(error.Message().find(LoadFormat(text::kReasonTimedOut,
                                              {"127.0.0.1", int64_t{ntohs(address.sin_port)}})),
              std::string::npos);
  }
  EXPECT_TRUE(pop.TimedOut());
  // A single blocking wait could not reach this count, so the session has to come back to the pump
  // again and again during the two seconds.
  EXPECT_GT(pump.calls, 10) << "the pump ran while the connect waited";
  for (int fd : queued) ::close(fd);
  ::close(listener);
}

TEST_F(SocketSessionTest, EmptyHostIsNotLookedUp) {
  try {
    // No host was set, so the error has to be the one about the missing server name and not a
    // failed lookup.
    pop.Connect();
    FAIL();
  } catch (const Exception& error) {
    EXPECT_EQ(error.Message(), LoadText(text::kErrorNoServerName));
  }
}

TEST_F(SocketSessionTest, DefaultPortFollowsTheSecurity) {
  // No endpoint has been set yet, so this is the port of the initial security. STARTTLS begins
  // unencrypted and therefore shares port 110 with kNone.
  EXPECT_EQ(pop.DefaultPort(), 995) << "TLS unless chosen otherwise";
  pop.SetEndpoint({TConnectionSecurity::kStartTls, 0, {}});
  EXPECT_EQ(pop.DefaultPort(), 110);
  pop.SetEndpoint({TConnectionSecurity::kNone, 0, {}});
  EXPECT_EQ(pop.DefaultPort(), 110);
}

// The system's reason in the interface's words, with the server it concerns; nothing of
// another system's error numbering.
TEST(SocketErrorTest, TheReasonNamesTheServer) {
  const std::string_view host = "mail.example.test";
  // Code 0 gives an empty text, not a sentence about the host. EPIPE is worded as a reset
  // connection, and EADDRINUSE, which has no wording of its own here, gets the general text with
  // the errno value in it. The resolver rows take the host alone.
  const struct {
    int code;
    std::string text;
  } rows[] = {
      {0, ""},
      {SocketErrorFromErrno(ECONNREFUSED), LoadFormat(text::kReasonConnectionRefused, {host, 110})},
      {SocketErrorFromErrno(ETIMEDOUT), LoadFormat(text::kReasonTimedOut, {host, 110})},
      {SocketErrorFromErrno(EPIPE), LoadFormat(text::kReasonConnectionReset, {host, 110})},
      {SocketErrorFromErrno(EHOSTUNREACH), LoadFormat(text::kReasonNetworkUnreachable, {host})},
      {SocketErrorFromResolver(EAI_NONAME), LoadFormat(text::kReasonHostNotFound, {host})},
      {SocketErrorFromResolver(EAI_NODATA), LoadFormat(text::kReasonHostNotFound, {host})},
      {SocketErrorFromResolver(EAI_AGAIN), LoadFormat(text::kReasonResolverTryAgain, {host})},
      {SocketErrorFromResolver(EAI_FAIL), LoadFormat(text::kReasonResolverFailed, {host})},
      {SocketErrorFromErrno(EADDRINUSE),
       LoadFormat(text::kReasonSystemError, {host, 110, int64_t{EADDRINUSE}})},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.code);
    const std::string shown = SocketErrorText(row.code, host, 110);
    EXPECT_EQ(shown, row.text);
    EXPECT_EQ(shown.find("Sock"), std::string::npos);
  }
}

TEST(ConnectionSecurityTest, SettingValues) {
  // Case and surrounding blanks do not matter. An empty or unknown value such as "plain please"
  // gives implicit TLS, so a misspelt setting does not turn encryption off.
  EXPECT_EQ(ParseConnectionSecurity("STARTTLS"), TConnectionSecurity::kStartTls);
  EXPECT_EQ(ParseConnectionSecurity(" starttls "), TConnectionSecurity::kStartTls);
  EXPECT_EQ(ParseConnectionSecurity("none"), TConnectionSecurity::kNone);
  EXPECT_EQ(ParseConnectionSecurity("TLS"), TConnectionSecurity::kImplicitTls);
  EXPECT_EQ(ParseConnectionSecurity(""), TConnectionSecurity::kImplicitTls);
  EXPECT_EQ(ParseConnectionSecurity("plain please"), TConnectionSecurity::kImplicitTls);
  for (auto security : {TConnectionSecurity::kImplicitTls, TConnectionSecurity::kStartTls,
                        TConnectionSecurity::kNone}) {
    EXPECT_EQ(ParseConnectionSecurity(FormatConnectionSecurity(security)), security);
  }
}

TEST(ConnectionSecurityTest, EndpointsInTheSettingsFile) {
  TempDir dir;
  // 70000 does not fit in 16 bits. The endpoint must equal the default one, so the port may not
  // wrap round to 70000 - 65536 = 4464.
  TSetupManager setup(dir.Write("kestrel.ini", "[Connection]\nPOP3Port=70000\n"));
  EXPECT_EQ(ReadPOP3Endpoint(setup, "Connection"), TSecureEndpoint{});
  EXPECT_EQ(ReadSMTPEndpoint(setup), TSecureEndpoint{});

  TSecureEndpoint pop3{TConnectionSecurity::kStartTls, 1110, "/etc/ssl/extra.pem"};
  WritePOP3Endpoint(setup, "Connection2", pop3);
  TSecureEndpoint smtp{TConnectionSecurity::kNone, 2525, ""};
  WriteSMTPEndpoint(setup, smtp);
  // A second manager reads the same file while the first still exists, so the written endpoints
  // must have reached the disk by now.
  TSetupManager reread(setup.FileName());
  EXPECT_EQ(ReadPOP3Endpoint(reread, "Connection2"), pop3);
  EXPECT_EQ(ReadSMTPEndpoint(reread).security, TConnectionSecurity::kNone);
  EXPECT_EQ(ReadSMTPEndpoint(reread).port, 2525);
  EXPECT_EQ(reread.ReadText("Connection2", "POP3Security"), "STARTTLS");
}

}  // namespace
}  // namespace kestrel
