#include "ui/app/single_instance.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace kestrel::ui {
namespace {

// How long a later copy tries to reach the first one, which may be between taking the
// lock and listening.
constexpr int kHandOverMs = 10000;
constexpr int kRetryMs = 20;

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

}  // namespace

TSingleInstance::TSingleInstance(const std::string& settingsDirectory, QObject* parent)
    : QObject(parent),
      socketPath_(BasePath(settingsDirectory) + QStringLiteral(".socket")),
      lock_(BasePath(settingsDirectory) + QStringLiteral(".lock")) {
  lock_.setStaleLockTime(0);  // only a lock whose owner is gone is stale, never an old one
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, &TSingleInstance::Receive);
}

TSingleInstance::~TSingleInstance() {
  server_.close();
  lock_.unlock();
}

bool TSingleInstance::Claim() {
  if (!lock_.tryLock(0)) return false;
  QLocalServer::removeServer(socketPath_);  // left by a copy that died
  server_.listen(socketPath_);
  return true;
}

bool TSingleInstance::HandOver(const std::vector<std::string>& args) {
  QByteArray message;
  QDataStream out(&message, QIODevice::WriteOnly);
  out << static_cast<quint32>(args.size());
  for (const std::string& arg : args) out << QByteArray::fromStdString(arg);

  QLocalSocket socket;
  const QDeadlineTimer deadline(kHandOverMs);
  for (;;) {
    socket.connectToServer(socketPath_);
    if (socket.waitForConnected(kRetryMs)) break;
    if (deadline.hasExpired()) return false;
    QThread::msleep(kRetryMs);
  }
  socket.write(message);
  if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) return false;
  // The first copy answers one byte once it has the arguments.
  return socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())) &&
         socket.read(1) == "1";
}

void TSingleInstance::Receive() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      // A message is read whole or not at all: the count, then each argument.
      QDataStream in(socket);
      in.startTransaction();
      quint32 count = 0;
      in >> count;
      std::vector<std::string> args;
      for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QByteArray arg;
        in >> arg;
        args.push_back(arg.toStdString());
      }
      if (!in.commitTransaction()) return;
      socket->write("1");
      socket->flush();
      emit Started(args);
    });
  }
}

}  // namespace kestrel::ui
