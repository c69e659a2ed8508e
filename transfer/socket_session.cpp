#include "transfer/socket_session.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>
#include <utility>

#include "settings/pump.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "transfer/socket_error.h"
#include "transfer/tls_channel.h"

namespace kestrel {

namespace {

// Length of one wait slice: the pump runs at least this often during a call.
constexpr int kSliceMilliseconds = 20;
constexpr size_t kReceiveChunk = 16384;

// A peer that closes while TLS writes would otherwise end the process with SIGPIPE
// (OpenSSL writes through plain write()); plain sends use MSG_NOSIGNAL.
void IgnoreBrokenPipes() {
  static std::once_flag once;
  std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

struct TAddrInfoFree {
  void operator()(addrinfo* info) const { freeaddrinfo(info); }
};
using TAddresses = std::unique_ptr<addrinfo, TAddrInfoFree>;

// A name lookup runs on a worker thread so that the pump keeps running; a cancelled
// session leaves it behind, and the last of the two owners frees the result.
struct TLookup {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  int code = 0;
  addrinfo* result = nullptr;
  ~TLookup() {
    if (result != nullptr) freeaddrinfo(result);
  }
};

std::string AddressTextOf(const addrinfo& address) {
  char text[INET6_ADDRSTRLEN] = {};
  const void* raw = nullptr;
  if (address.ai_family == AF_INET) {
    raw = &reinterpret_cast<const sockaddr_in*>(address.ai_addr)->sin_addr;
  } else if (address.ai_family == AF_INET6) {
    raw = &reinterpret_cast<const sockaddr_in6*>(address.ai_addr)->sin6_addr;
  }
  if (raw == nullptr || inet_ntop(address.ai_family, raw, text, sizeof text) == nullptr) return {};
  return text;
}

void SetPortOf(addrinfo& address, uint16_t port) {
  if (address.ai_family == AF_INET) {
    reinterpret_cast<sockaddr_in*>(address.ai_addr)->sin_port = htons(port);
  } else if (address.ai_family == AF_INET6) {
    reinterpret_cast<sockaddr_in6*>(address.ai_addr)->sin6_port = htons(port);
  }
}

}  // namespace

ECanceledError::ECanceledError()
    : Exception(std::string(LoadText(text::kNoticeOperationCancelled))) {}

ETimedOutError::ETimedOutError() : Exception(std::string(LoadText(text::kErrorTimedOut))) {}

ETimedOutError::ETimedOutError(std::string text) : Exception(std::move(text)) {}

TSocketSession::TSocketSession(TPump& pump) : pump_(pump) { IgnoreBrokenPipes(); }

TSocketSession::~TSocketSession() {
  try {
    TSocketSession::Disconnect();
  } catch (const Exception&) {
    // A close that fails while the object goes away has nobody left to tell.
  }
}

void TSocketSession::SetTimeOut(int16_t seconds) { timeOut_ = seconds < 2 ? int16_t{60} : seconds; }

void TSocketSession::Reset() {
  timedOut_ = false;
  canceled_ = false;
}

void TSocketSession::Cancel() { canceled_ = true; }

void TSocketSession::SetStatus(uint8_t status) {
  status_ = status;
  RaiseStatusChange({});
}

void TSocketSession::SetPercent(int16_t percent) {
  percent_ = percent;
  RaiseProgress();
}

void TSocketSession::RaiseStatusChange(std::string_view text) {
  if (OnStatusChange) OnStatusChange(*this, text);
}

void TSocketSession::RaiseCommandChange(std::string_view text) {
  if (OnCommandChange) OnCommandChange(*this, text);
}

void TSocketSession::RaiseProgress() {
  if (OnProgress) OnProgress(*this);
}

std::string TSocketSession::SocketErrorMessage(std::string_view stepText) const {
  return std::string(stepText) + "\r\n\r\n" + SocketErrorText(lastError_, host_, port_);
}

TSocketSession::TDeadline TSocketSession::StartWatchdog() const {
  return std::chrono::steady_clock::now() + std::chrono::seconds(timeOut_);
}

TSocketSession::TIoResult TSocketSession::Failed(int error) {
  lastError_ = error;
  return TIoResult::kFailed;
}

bool TSocketSession::PumpAndCheck() {
  pump_.Pump();
  return !canceled_;
}

TSocketSession::TIoResult TSocketSession::WaitFor(short events, TDeadline deadline) {
  for (;;) {
    pollfd entry{fd_, events, 0};
    int ready = ::poll(&entry, 1, kSliceMilliseconds);
    if (ready < 0 && errno != EINTR) return Failed(SocketErrorFromErrno(errno));
    pump_.Pump();
    if (canceled_) return Failed(EINTR);
    if (ready > 0) return TIoResult::kOk;
    if (std::chrono::steady_clock::now() >= deadline) {
      timedOut_ = true;
      return Failed(ETIMEDOUT);
    }
  }
}

void TSocketSession::Connect() {
  Disconnect();
  SetStatus(mailstatus::kResolving);
  RaiseCommandChange(host_);
  TAddresses addresses(Resolve());
  port_ = endpoint_.port;
  if (port_ == 0) {
    TServicePort service = ServiceFor(endpoint_.security);
    const servent* entry = getservbyname(service.service, "tcp");
    port_ = entry != nullptr ? ntohs(static_cast<uint16_t>(entry->s_port)) : service.port;
  }
  SetStatus(mailstatus::kConnecting);
  ConnectAny(addresses.get());
  ++connectCount_;
  if (endpoint_.security == TConnectionSecurity::kImplicitTls) HandshakeTls();
}

addrinfo* TSocketSession::Resolve() {
  if (host_.empty()) throw Exception(std::string(LoadText(text::kErrorNoServerName)));
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST;
  addrinfo* literal = nullptr;
  if (getaddrinfo(host_.c_str(), nullptr, &hints, &literal) == 0) return literal;

  hints.ai_flags = 0;
  auto lookup = std::make_shared<TLookup>();
  std::thread([lookup, host = host_, hints] {
    addrinfo* result = nullptr;
    int code = getaddrinfo(host.c_str(), nullptr, &hints, &result);
    std::lock_guard<std::mutex> guard(lookup->mutex);
    lookup->code = code;
    lookup->result = result;
    lookup->finished = true;
    lookup->done.notify_all();
  }).detach();

  TDeadline deadline = StartWatchdog();
  std::unique_lock<std::mutex> lock(lookup->mutex);
  while (!lookup->finished) {
    lookup->done.wait_for(lock, std::chrono::milliseconds(kSliceMilliseconds));
    if (lookup->finished) break;
    lock.unlock();
    pump_.Pump();
    lock.lock();
    if (std::chrono::steady_clock::now() >= deadline) timedOut_ = true;
    if (timedOut_) throw ETimedOutError();
    if (canceled_) throw ECanceledError();
  }
  if (lookup->code != 0) {
    lastError_ = SocketErrorFromResolver(lookup->code);
    throw ESocketError(SocketErrorMessage(LoadText(text::kErrorResolvingServerAddressFailedCheck)));
  }
  return std::exchange(lookup->result, nullptr);
}

void TSocketSession::ConnectAny(addrinfo* addresses) {
  lastError_ = EAI_NONAME;
  bool opened = false;
  // Every address of the name in turn (IPv6 and IPv4), until one answers.
  for (addrinfo* address = addresses; address != nullptr; address = address->ai_next) {
    addressText_ = AddressTextOf(*address);
    if (addressText_.empty()) continue;
    bool v6 = address->ai_family == AF_INET6;
    RaiseCommandChange((v6 ? "[" + addressText_ + "]" : addressText_) + ": " +
                       std::to_string(port_));
    SetPortOf(*address, port_);
    fd_ = ::socket(address->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ == -1) {
      lastError_ = SocketErrorFromErrno(errno);
      continue;  // this system has no socket of that family; the next address may do
    }
    opened = true;
    // Commands and message text go out in whole buffers already; waiting to coalesce them
    // only makes a TLS record that spans two segments sit on the peer's delayed
    // acknowledgement.
    const int noDelay = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    if (ConnectTo(*address) == TIoResult::kOk) return;
    if (timedOut_ || canceled_) break;
  }
  if (timedOut_) {
    lastError_ = ETIMEDOUT;
    throw ETimedOutError(SocketErrorMessage(LoadText(text::kErrorConnectingServerFailedServerMay)));
  }
  if (canceled_) throw ECanceledError();
  if (!opened) throw ESocketError(SocketErrorMessage(LoadText(text::kErrorCannotOpenSocket)));
  throw ESocketError(SocketErrorMessage(LoadText(text::kErrorConnectingServerFailedServerMay)));
}

// Connects the socket just opened in fd_; closes it again on failure.
TSocketSession::TIoResult TSocketSession::ConnectTo(const addrinfo& address) {
  TIoResult result = TIoResult::kOk;
  if (!sourceAddress_.empty()) {
    addrinfo hints{};
    hints.ai_family = address.ai_family;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* source = nullptr;
    if (getaddrinfo(sourceAddress_.c_str(), nullptr, &hints, &source) != 0) {
      result = Failed(SocketErrorFromErrno(EADDRNOTAVAIL));
    } else {
      if (::bind(fd_, source->ai_addr, source->ai_addrlen) != 0) {
        result = Failed(SocketErrorFromErrno(errno));
      }
      freeaddrinfo(source);
    }
  }
  if (result == TIoResult::kOk && ::connect(fd_, address.ai_addr, address.ai_addrlen) != 0) {
    if (errno != EINPROGRESS) {
      result = Failed(SocketErrorFromErrno(errno));
    } else {
      result = WaitFor(POLLOUT, StartWatchdog());
      int error = 0;
      socklen_t length = sizeof error;
      if (result == TIoResult::kOk &&
          (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)) {
        result = Failed(SocketErrorFromErrno(error != 0 ? error : errno));
      }
    }
  }
  if (result != TIoResult::kOk) CloseSocket();
  return result;
}

void TSocketSession::HandshakeTls() {
  tls_ = std::make_unique<TTlsChannel>(fd_, host_, endpoint_.caFile);
  TDeadline deadline = StartWatchdog();
  for (;;) {
    TIoResult waited = TIoResult::kOk;
    switch (tls_->Handshake()) {
      case TTlsChannel::TStep::kDone: return;
      case TTlsChannel::TStep::kWantRead: waited = WaitFor(POLLIN, deadline); break;
      case TTlsChannel::TStep::kWantWrite: waited = WaitFor(POLLOUT, deadline); break;
      case TTlsChannel::TStep::kClosed:
      case TTlsChannel::TStep::kFailed: {
        std::string text = tls_->FailureText();
        tls_.reset();
        throw ETlsError(text);
      }
    }
    if (waited != TIoResult::kOk) {
      tls_.reset();
      if (timedOut_) throw ETimedOutError();
      if (canceled_) throw ECanceledError();
      throw ESocketError(SocketErrorMessage(LoadText(text::kErrorConnectingServerFailedServerMay)));
    }
  }
}

void TSocketSession::StartTls() {
  // Bytes that arrived before the handshake came in the clear from anyone on the path;
  // taking them as the server's would let them pose as protected replies.
  if (HasBufferedInput()) {
    throw ETlsError(LoadFormat(text::kErrorDataAheadOfTls, {host_}));
  }
  input_.clear();
  inputPos_ = 0;
  HandshakeTls();
}

void TSocketSession::CloseSocket() {
  if (tls_) tls_->Shutdown();
  tls_.reset();
  ::close(fd_);
  fd_ = -1;
}

void TSocketSession::Disconnect() {
  if (fd_ == -1) return;
  if (tls_) tls_->Shutdown();
  tls_.reset();
  int closed = ::close(fd_);
  int error = errno;
  fd_ = -1;
  input_.clear();
  inputPos_ = 0;
  if (closed != 0) {
    lastError_ = SocketErrorFromErrno(error);
    throw ESocketError(SocketErrorMessage(LoadText(text::kErrorCloseSocketFailed)));
  }
}

TSocketSession::TIoResult TSocketSession::RawSend(const char* data, size_t size, size_t& sent,
                                                  TDeadline deadline) {
  for (;;) {
    TIoResult waited;
    if (tls_) {
      switch (tls_->Write(data, size, sent)) {
        case TTlsChannel::TStep::kDone: return TIoResult::kOk;
        case TTlsChannel::TStep::kWantRead: waited = WaitFor(POLLIN, deadline); break;
        case TTlsChannel::TStep::kWantWrite: waited = WaitFor(POLLOUT, deadline); break;
        default: return Failed(ECONNRESET);
      }
    } else {
      ssize_t written = ::send(fd_, data, size, MSG_NOSIGNAL);
      if (written >= 0) {
        sent = static_cast<size_t>(written);
        return TIoResult::kOk;
      }
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return Failed(SocketErrorFromErrno(errno));
      waited = WaitFor(POLLOUT, deadline);
    }
    if (waited != TIoResult::kOk) return waited;
  }
}

TSocketSession::TIoResult TSocketSession::RawReceive(char* data, size_t size, size_t& received,
                                                     TDeadline deadline) {
  for (;;) {
    TIoResult waited;
    if (tls_) {
      switch (tls_->Read(data, size, received)) {
        case TTlsChannel::TStep::kDone: return TIoResult::kOk;
        case TTlsChannel::TStep::kWantRead: waited = WaitFor(POLLIN, deadline); break;
        case TTlsChannel::TStep::kWantWrite: waited = WaitFor(POLLOUT, deadline); break;
        case TTlsChannel::TStep::kClosed: return TIoResult::kClosed;
        default: return Failed(ECONNRESET);
      }
    } else {
      ssize_t got = ::recv(fd_, data, size, 0);
      if (got > 0) {
        received = static_cast<size_t>(got);
        return TIoResult::kOk;
      }
      if (got == 0) return TIoResult::kClosed;
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return Failed(SocketErrorFromErrno(errno));
      waited = WaitFor(POLLIN, deadline);
    }
    if (waited != TIoResult::kOk) return waited;
  }
}

TSocketSession::TIoResult TSocketSession::SendBytes(std::string_view bytes) {
  if (fd_ == -1) return Failed(ENOTCONN);
  if (!PumpAndCheck()) return Failed(EINTR);
  size_t offset = 0;
  while (offset < bytes.size()) {
    size_t sent = 0;
    TIoResult result = RawSend(bytes.data() + offset, bytes.size() - offset, sent, StartWatchdog());
    if (result != TIoResult::kOk) return result;
    offset += sent;
  }
  return TIoResult::kOk;
}

TSocketSession::TIoResult TSocketSession::FillBuffer() {
  if (fd_ == -1) return Failed(ENOTCONN);
  if (!PumpAndCheck()) return Failed(EINTR);
  if (inputPos_ == input_.size()) {
    input_.clear();
    inputPos_ = 0;
  } else if (inputPos_ > kReceiveChunk) {
    input_.erase(0, inputPos_);
    inputPos_ = 0;
  }
  char chunk[kReceiveChunk];
  size_t received = 0;
  TIoResult result = RawReceive(chunk, sizeof chunk, received, StartWatchdog());
  if (result == TIoResult::kOk) input_.append(chunk, received);
  return result;
}

bool TSocketSession::HasBufferedInput() const { return inputPos_ < input_.size(); }

TSocketSession::TIoResult TSocketSession::ReceiveLine(std::string& line) {
  size_t searchFrom = inputPos_;
  for (;;) {
    size_t lineFeed = input_.find('\n', searchFrom);
    if (lineFeed != std::string::npos) {
      size_t end = lineFeed;
      if (end > inputPos_ && input_[end - 1] == '\r') --end;
      line.assign(input_, inputPos_, end - inputPos_);
      inputPos_ = lineFeed + 1;
      return TIoResult::kOk;
    }
    if (input_.size() - inputPos_ > kMaxLineBytes) {
      throw EMailError(std::string(LoadText(text::kErrorReplyTooLong)));
    }
    searchFrom = input_.size() - inputPos_;  // offset, re-based after FillBuffer compacts
    TIoResult result = FillBuffer();
    if (result != TIoResult::kOk) return result;
    searchFrom += inputPos_;
  }
}

TSocketSession::TIoResult TSocketSession::ReceiveView(std::string_view& view) {
  if (!HasBufferedInput()) {
    TIoResult result = FillBuffer();
    if (result != TIoResult::kOk) return result;
  }
  view = std::string_view(input_).substr(inputPos_);
  return TIoResult::kOk;
}

void TSocketSession::ConsumeInput(size_t count) {
  inputPos_ = std::min(input_.size(), inputPos_ + count);
}

}  // namespace kestrel
