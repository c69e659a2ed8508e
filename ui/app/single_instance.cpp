#include "ui/app/single_instance.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

namespace kestrel::ui {
namespace {

// How long a later copy tries to reach the first one, which may be between taking the
// lock and listening.
constexpr int kHandOverMs = 10000;
constexpr int kRetryMs = 20;
// A later start's arguments are a command line: anything longer is no such message.
constexpr size_t kMaxMessageBytes = 1 << 20;

// <runtime directory>/kestrel-<hash of the settings directory>
QString BasePath(const std::string& settingsDirectory) {
  QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (runtime.isEmpty()) runtime = QDir::tempPath();
  const QByteArray hash = QCryptographicHash::hash(QByteArray::fromStdString(settingsDirectory),
                                                   QCryptographicHash::Sha256)
                              .toHex()
                              .left(16);
  return runtime + QStringLiteral("/kestrel-") + QString::fromLatin1(hash);
}

// The socket's address; nullopt when the path does not fit one.
std::optional<sockaddr_un> Address(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return std::nullopt;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

bool SendAll(int fd, const char* bytes, size_t size) {
  while (size > 0) {
    const ssize_t sent = ::send(fd, bytes, size, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes += sent;
    size -= static_cast<size_t>(sent);
  }
  return true;
}

// The arguments of a whole message: a count, then each argument; nullopt while it is not
// whole yet.
std::optional<std::vector<std::string>> ParseMessage(const QByteArray& bytes) {
  QDataStream in(bytes);
  quint32 count = 0;
  in >> count;
  std::vector<std::string> args;
  for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
    QByteArray arg;
    in >> arg;
    args.push_back(arg.toStdString());
  }
  if (in.status() != QDataStream::Ok) return std::nullopt;
  return args;
}

}  // namespace

struct TSingleInstance::TConnection {
  int fd = -1;
  QSocketNotifier* notifier = nullptr;
  QByteArray bytes;
};

TSingleInstance::TSingleInstance(const std::string& settingsDirectory, QObject* parent)
    : QObject(parent),
      socketPath_((BasePath(settingsDirectory) + QStringLiteral(".socket")).toStdString()),
      lock_(BasePath(settingsDirectory) + QStringLiteral(".lock")) {
  lock_.setStaleLockTime(0);  // only a lock whose owner is gone is stale, never an old one
}

TSingleInstance::~TSingleInstance() {
  while (!connections_.empty()) Drop(*connections_.back());
  if (listener_ >= 0) {
    delete accepting_;
    ::close(listener_);
    ::unlink(socketPath_.c_str());
  }
  lock_.unlock();
}

bool TSingleInstance::Claim() {
  if (!lock_.tryLock(0)) return false;
  // Without a socket a later start cannot hand over, but this copy still runs alone.
  const std::optional<sockaddr_un> address = Address(socketPath_);
  if (!address) return true;
  ::unlink(socketPath_.c_str());  // left by a copy that died
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return true;
  const mode_t mask = ::umask(077);  // the socket is its owner's only
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0;
  ::umask(mask);
  if (!bound || ::listen(fd, 8) != 0) {
    ::close(fd);
    return true;
  }
  listener_ = fd;
  accepting_ = new QSocketNotifier(listener_, QSocketNotifier::Read, this);
  connect(accepting_, &QSocketNotifier::activated, this, &TSingleInstance::Accept);
  return true;
}

void TSingleInstance::Accept() {
  for (;;) {
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    auto connection = std::make_unique<TConnection>();
    connection->fd = fd;
    connection->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    TConnection* raw = connection.get();
    connect(raw->notifier, &QSocketNotifier::activated, this, [this, raw] { Receive(*raw); });
    connections_.push_back(std::move(connection));
  }
}

void TSingleInstance::Receive(TConnection& connection) {
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::recv(connection.fd, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (got <= 0 ||
        static_cast<size_t>(connection.bytes.size()) + static_cast<size_t>(got) > kMaxMessageBytes) {
      Drop(connection);  // gone before its message was whole, or no message of ours
      return;
    }
    connection.bytes.append(buffer, got);
  }
  // A message is taken whole or not at all.
  const std::optional<std::vector<std::string>> args = ParseMessage(connection.bytes);
  if (!args) return;
  SendAll(connection.fd, "1", 1);
  Drop(connection);
  emit Started(*args);
}

void TSingleInstance::Drop(const TConnection& connection) {
  delete connection.notifier;
  ::close(connection.fd);
  connections_.erase(std::find_if(connections_.begin(), connections_.end(),
                                  [&](const auto& c) { return c.get() == &connection; }));
}

bool TSingleInstance::HandOver(const std::vector<std::string>& args) {
  QByteArray message;
  QDataStream out(&message, QIODevice::WriteOnly);
  out << static_cast<quint32>(args.size());
  for (const std::string& arg : args) out << QByteArray::fromStdString(arg);

  const std::optional<sockaddr_un> address = Address(socketPath_);
  if (!address) return false;
  const QDeadlineTimer deadline(kHandOverMs);
  int fd = -1;
  for (;;) {
    fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0) break;
    ::close(fd);
    if (deadline.hasExpired()) return false;
    QThread::msleep(kRetryMs);
  }
  bool handed = SendAll(fd, message.constData(), static_cast<size_t>(message.size()));
  // The first copy answers one byte once it has the arguments.
  pollfd answer{fd, POLLIN, 0};
  handed = handed && ::poll(&answer, 1, static_cast<int>(deadline.remainingTime())) == 1;
  char reply = 0;
  handed = handed && ::recv(fd, &reply, 1, 0) == 1 && reply == '1';
  ::close(fd);
  return handed;
}

}  // namespace kestrel::ui
