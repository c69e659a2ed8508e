#include "transfer/server_probe.h"

#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "transfer/socket_session.h"

namespace kestrel {
namespace {

// One greeting, and the upgrade for STARTTLS; nothing that carries a name or a password.
class TProbeSession final : public TSocketSession {
 public:
  TProbeSession(TPump& pump, TProbeProtocol protocol) : TSocketSession(pump), protocol_(protocol) {}

  void Probe() {
    Connect();
    if (protocol_ == TProbeProtocol::kPOP3) ProbePOP3();
    else ProbeSMTP();
  }

 protected:
  TServicePort ServiceFor(TConnectionSecurity security) const override {
    if (protocol_ == TProbeProtocol::kPOP3) {
      if (security == TConnectionSecurity::kImplicitTls) return {"pop3s", 995};
      return {"pop3", 110};
    }
    if (security == TConnectionSecurity::kImplicitTls) return {"submissions", 465};
    if (security == TConnectionSecurity::kStartTls) return {"submission", 587};
    return {"smtp", 25};
  }

 private:
  void ProbePOP3() {
    Expect(ReadLine(), "+OK");
    if (Security() == TConnectionSecurity::kStartTls) {
      Send("STLS");
      if (!ReadLine().starts_with("+OK")) Refuse(text::kErrorNoStls);
      StartTls();
    }
    Send("QUIT");
  }

  void ProbeSMTP() {
    Expect(ReadSmtpReply(), "220");
    if (Security() == TConnectionSecurity::kStartTls) {
      Send("EHLO localhost");
      const std::string extensions = ReadSmtpReply();
      if (!extensions.starts_with("250") || extensions.find("STARTTLS") == std::string::npos)
        Refuse(text::kErrorNoStartTls);
      Send("STARTTLS");
      if (!ReadSmtpReply().starts_with("220")) Refuse(text::kErrorNoStartTls);
      StartTls();
    }
    Send("QUIT");
  }

  void Expect(const std::string& reply, std::string_view start) {
    if (!reply.starts_with(start)) {
      throw EMailError(std::string(LoadText(text::kErrorGarbledReply)) + "\r\n\r\n" + reply);
    }
  }

  [[noreturn]] void Refuse(uint32_t text) { throw EMailError(LoadFormat(text, {Host()})); }

  void Send(std::string_view command) {
    if (SendBytes(std::string(command) + "\r\n") == TIoResult::kOk) return;
    if (Canceled()) throw ECanceledError();
    if (TimedOut()) throw ETimedOutError();
    throw ESocketError(SocketErrorMessage(LoadText(text::kErrorSendingNetworkDataFailed)));
  }

  std::string ReadLine() {
    std::string line;
    const TIoResult result = ReceiveLine(line);
    if (result == TIoResult::kOk) return line;
    if (Canceled()) throw ECanceledError();
    if (TimedOut()) throw ETimedOutError();
    throw ESocketError(SocketErrorMessage(LoadText(text::kErrorReceivingNetworkDataFailed)));
  }

  // Every line of a reply, the last one being "ddd " (or a line too short to continue).
  std::string ReadSmtpReply() {
    std::string reply;
    for (;;) {
      std::string line = ReadLine();
      const bool more = line.size() > 3 && line[3] == '-';
      reply += line + "\n";
      if (!more) return reply;
    }
  }

  TProbeProtocol protocol_;
};

}  // namespace

std::vector<TProbeResult> ProbeServers(TProbeProtocol protocol,
                                       const std::vector<TServerPlace>& places, TPump& pump,
                                       const TProbeOptions& options) {
  std::vector<TProbeResult> results;
  for (const TServerPlace& place : places) {
    TProbeResult result{place, false, {}};
    TProbeSession session(pump, protocol);
    session.SetHost(place.host);
    session.SetEndpoint({place.security, place.port, options.caFile});
    session.SetTimeOut(options.timeOutSeconds);
    session.SetSourceAddress(options.sourceAddress);
    try {
      session.Probe();
      result.answered = true;
    } catch (const ECanceledError&) {
      session.Disconnect();
      throw;
    } catch (const Exception& e) {
      result.failure = e.what();
    }
    session.Disconnect();
    results.push_back(std::move(result));
    if (results.back().answered) break;
  }
  return results;
}

}  // namespace kestrel
