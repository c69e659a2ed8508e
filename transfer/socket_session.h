#pragma once
// TSocketSession: the common base of the POP3 and SMTP clients. It owns one TCP connection
// (optionally under TLS) and gives its descendants name resolution, the connect, line and
// chunk I/O, a per-call time-out, user cancellation, and the status, trace and progress
// events that the progress window shows.
//
// Sockets are non-blocking and every wait is cut into short poll slices with the pump
// called between them, so the windows stay live during a call and both the Cancel button
// (through Cancel(), from inside the pump) and the time-out can end the call under way.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "settings/exception.h"
#include "transfer/connection_security.h"

struct addrinfo;

namespace kestrel {

class TPump;
class TTlsChannel;

// Status codes of a session; the progress window shows text::kStatusIdle.. for them.
namespace mailstatus {
inline constexpr uint8_t kIdle = 0;              // 760
inline constexpr uint8_t kLoggingIn = 1;         // 761
inline constexpr uint8_t kResolving = 2;         // 762
inline constexpr uint8_t kConnecting = 3;        // 763
inline constexpr uint8_t kLoggingOut = 4;        // 764
inline constexpr uint8_t kCanceled = 5;          // 765
inline constexpr uint8_t kTimedOut = 6;          // 766 (no session enters it)
inline constexpr uint8_t kSendComplete = 7;      // no text
inline constexpr uint8_t kReceiving = 8;         // 770
inline constexpr uint8_t kDeleting = 9;          // 771
inline constexpr uint8_t kReceivingOne = 10;     // 770 plus the counter 772
inline constexpr uint8_t kSendingEnvelope = 11;  // 780
inline constexpr uint8_t kSendingContent = 12;   // 781
}  // namespace mailstatus

// A protocol step answered with an error, or an address that does not resolve.
class EMailError : public Exception {
 public:
  using Exception::Exception;
};

// A socket call failed: the step's text, CR LF CR LF, then SocketErrorText of the error.
class ESocketError : public Exception {
 public:
  using Exception::Exception;
};

// The user cancelled: text::kNoticeOperationCancelled.
class ECanceledError : public Exception {
 public:
  ECanceledError();
};

// The time-out of a call ran out: text::kErrorTimedOut, or a text that names the server.
class ETimedOutError : public Exception {
 public:
  ETimedOutError();
  explicit ETimedOutError(std::string text);
};

// The TLS handshake failed or the server's certificate did not pass the checks; the
// message names the host and the reason.
class ETlsError : public Exception {
 public:
  using Exception::Exception;
};

class TSocketSession;
// Sender and a text: for OnStatusChange an addition to the status caption (always empty
// here), for OnCommandChange the trace line.
using TMailStatusEvent = std::function<void(TSocketSession& sender, std::string_view params)>;
using TMailNotifyEvent = std::function<void(TSocketSession& sender)>;

// The service looked up for the port, and the port used when the lookup fails.
struct TServicePort {
  const char* service;
  uint16_t port;
};

class TSocketSession {
 public:
  explicit TSocketSession(TPump& pump);
  virtual ~TSocketSession();
  TSocketSession(const TSocketSession&) = delete;
  TSocketSession& operator=(const TSocketSession&) = delete;

  // Makes the object reusable for another connection: clears TimedOut and Canceled.
  virtual void Reset();
  // User cancellation; safe to call from inside the pump. The flag holds until Reset, and
  // the call under way (if any) fails at its next slice.
  virtual void Cancel();
  // Resolve, find the port, connect, and (implicit TLS) the TLS handshake. Descendants
  // then read the greeting.
  virtual void Connect();
  // Closes the connection when one is open; harmless otherwise.
  virtual void Disconnect();

  const std::string& Host() const { return host_; }
  void SetHost(std::string host) { host_ = std::move(host); }
  int16_t TimeOut() const { return timeOut_; }
  // Seconds for each call; a value below 2 stores 60.
  void SetTimeOut(int16_t seconds);

  TConnectionSecurity Security() const { return endpoint_.security; }
  const TSecureEndpoint& Endpoint() const { return endpoint_; }
  void SetEndpoint(TSecureEndpoint endpoint) { endpoint_ = std::move(endpoint); }
  // Local address to bind before connecting (empty: any). Lets a client on loopback
  // appear to the server as a distinct host.
  void SetSourceAddress(std::string address) { sourceAddress_ = std::move(address); }
  // The port used when the service lookup fails, for the current security.
  uint16_t DefaultPort() const { return ServiceFor(endpoint_.security).port; }

  uint8_t Status() const { return status_; }
  int16_t Percent() const { return percent_; }
  bool TimedOut() const { return timedOut_; }
  bool Canceled() const { return canceled_; }
  bool IsConnected() const { return fd_ != -1; }
  bool IsSecured() const { return tls_ != nullptr; }
  // The address text of the peer ("127.0.0.1", "::1") and the port, once connected.
  const std::string& AddressText() const { return addressText_; }
  uint16_t PortNumber() const { return port_; }
  // How many connections this object made (a login retry connects twice).
  int ConnectCount() const { return connectCount_; }

  TMailStatusEvent OnStatusChange;
  TMailStatusEvent OnCommandChange;
  TMailNotifyEvent OnProgress;

 protected:
  enum class TIoResult { kOk, kFailed, kClosed };

  // Service name and fallback port for a security ("pop3"/110, "pop3s"/995, ...).
  virtual TServicePort ServiceFor(TConnectionSecurity security) const = 0;

  TPump& Pump() { return pump_; }
  // Sets Status and raises OnStatusChange with an empty text.
  void SetStatus(uint8_t status);
  // Sets Percent and raises OnProgress.
  void SetPercent(int16_t percent);
  void RaiseStatusChange(std::string_view text);
  void RaiseCommandChange(std::string_view text);
  void RaiseProgress();

  // Sends all of `bytes` (one call under the time-out, restarted while bytes move). The pump
  // runs first, and a pending cancellation fails the call. kFailed with LastSocketError set
  // on a socket error, a time-out (TimedOut set) or a cancellation (Canceled set).
  TIoResult SendBytes(std::string_view bytes);
  // One line up to its CR LF (a bare LF also ends it), returned without the line end.
  // The time-out restarts whenever bytes arrive. kClosed when the server closed the
  // connection first. A line longer than kMaxLineBytes raises EMailError.
  TIoResult ReceiveLine(std::string& line);
  // The bytes received and not yet taken, waiting for more when there are none. A
  // chunked reader takes what it used with ConsumeInput and leaves the rest buffered (the
  // start of the next answer of a pipelined series).
  TIoResult ReceiveView(std::string_view& view);
  void ConsumeInput(size_t count);
  // True when received bytes wait to be taken, so that reading needs no wait.
  bool HasBufferedInput() const;
  // Upgrades the open connection to TLS (after STLS / STARTTLS was accepted). Raises
  // ETlsError, ETimedOutError or ECanceledError.
  void StartTls();

  // The last socket error, as a number of the socket error table (10004, 10060, ...).
  int LastSocketError() const { return lastError_; }
  // `stepText`, CR LF CR LF and the socket error text of LastSocketError.
  std::string SocketErrorMessage(std::string_view stepText) const;

  static constexpr size_t kMaxLineBytes = 8192;  // a reply longer than this is not POP3/SMTP

 private:
  using TDeadline = std::chrono::steady_clock::time_point;
  TDeadline StartWatchdog() const;
  // Waits in slices (the pump between them) until the socket is ready for `events`;
  // kFailed on a cancellation or when the deadline passes.
  TIoResult WaitFor(short events, TDeadline deadline);
  // One pump call and the cancel test that starts every I/O call.
  bool PumpAndCheck();
  TIoResult Failed(int error);
  ::addrinfo* Resolve();
  void ConnectAny(::addrinfo* addresses);
  TIoResult ConnectTo(const ::addrinfo& address);
  void HandshakeTls();
  void CloseSocket();
  TIoResult FillBuffer();
  TIoResult RawSend(const char* data, size_t size, size_t& sent, TDeadline deadline);
  TIoResult RawReceive(char* data, size_t size, size_t& received, TDeadline deadline);

  TPump& pump_;
  std::string host_;
  int16_t timeOut_ = 60;
  TSecureEndpoint endpoint_;
  std::string sourceAddress_;
  int fd_ = -1;
  std::unique_ptr<TTlsChannel> tls_;
  std::string addressText_;
  uint16_t port_ = 0;
  std::string input_;  // received bytes not yet handed out
  size_t inputPos_ = 0;
  int lastError_ = 0;
  int connectCount_ = 0;
  bool timedOut_ = false;
  bool canceled_ = false;
  uint8_t status_ = mailstatus::kIdle;
  int16_t percent_ = 0;
};

}  // namespace kestrel
