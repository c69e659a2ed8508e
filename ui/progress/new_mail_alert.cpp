/*
 * Announces new mail in two independent ways: a sound from an external player process, and a text
 * handed to a TDesktopNotifier. TellNewMail() only composes the text, so the way it is delivered
 * can be exchanged. Both paths return without waiting for the sound or the notification service.
 */
#include "ui/progress/new_mail_alert.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QVariantMap>

#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "settings/startup.h"
#include "transfer/receive_run.h"
#include "ui/shared/text_convert.h"

namespace kestrel::ui {
namespace {

// Starts `program` with `args` when it is installed.
bool StartPlayer(const char* program, const QStringList& args) {
  // True means that the process started, not that it played: a player that starts and then rejects
  // the file keeps the next one from being tried.
  const QString path = QStandardPaths::findExecutable(QLatin1String(program));
  return !path.isEmpty() && QProcess::startDetached(path, args);
}

}  // namespace

void PlayNewMailSound(const std::string& waveFile) {
  if (waveFile.empty()) {
    if (StartPlayer("canberra-gtk-play", {QStringLiteral("-i"), QStringLiteral("message-new-email")}))
      return;
  } else {
    // A file name is the file system's bytes, not the system character set.
    const QString file = QFile::decodeName(QByteArray::fromStdString(waveFile));
    // The first player that starts ends the chain, so at most one sounds. Each takes the file in
    // its own way.
    if (StartPlayer("canberra-gtk-play", {QStringLiteral("-f"), file}) ||
        StartPlayer("paplay", {file}) || StartPlayer("aplay", {QStringLiteral("-q"), file}))
      return;
  }
  QApplication::beep();
}

void TBusNotifier::Notify(const QString& summary, const QString& body) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
  // The C++ types decide the D-Bus signature, so the id must stay unsigned (0u). Zero asks for a
  // new notification instead of replacing one, and -1 leaves the display time to the service.
  call << ToQt(kProgramTitle) << 0u << QStringLiteral("kestrel") << summary << body << QStringList()
       << QVariantMap() << -1;
  bus.call(call, QDBus::NoBlock);
}

void TellNewMail(TDesktopNotifier& notifier, const TNewMail& mail) {
  const QString summary = ToQt(LoadFormat(text::kResultNewMessagesReceived, {int64_t{mail.count}}));
  const QString body = mail.firstSender.empty()
                           ? QString()
                           : ToQt(LoadFormat(text::kNoticeFirstSender,
                                             {std::string_view(mail.firstSender)}));
  notifier.Notify(summary, body);
}

}  // namespace kestrel::ui
