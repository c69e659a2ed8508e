#pragma once
// How the windows announce new mail beyond the result box: the sound of the settings
// through the desktop's sound players (the beep when none is installed), and a desktop
// notification naming the count and the first sender, through the freedesktop
// notification service on the session bus when one answers.

#include <QString>

#include <string>

namespace kestrel {
struct TNewMail;
}

namespace kestrel::ui {

// The wave file, or for an empty name the desktop's new-mail sound; started without
// waiting for it to end.
void PlayNewMailSound(const std::string& waveFile);

// Where a notification goes; tests put a recorder in the place of the session bus.
class TDesktopNotifier {
 public:
  virtual ~TDesktopNotifier() = default;
  virtual void Notify(const QString& summary, const QString& body) = 0;
};

// The freedesktop notification service; sends without waiting for an answer, and does
// nothing without a session bus.
class TBusNotifier final : public TDesktopNotifier {
 public:
  void Notify(const QString& summary, const QString& body) override;
};

// "收到 %d 封新邮件", and the first sender as the body.
void TellNewMail(TDesktopNotifier& notifier, const TNewMail& mail);

}  // namespace kestrel::ui
