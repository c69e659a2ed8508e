#pragma once
// One running copy per settings directory. The first copy holds a lock file and listens on
// a local socket, both in the user's runtime directory and named after the settings
// directory; a later start finds the lock held, hands its arguments over the socket, waits
// until the first copy has them and ends (exit code 1). A lock left by a copy that died is
// taken over. The socket is the system's own (a Unix domain socket watched by the event
// loop): Qt's network library, for this one socket, would cost the program more memory
// than anything else it loads at start.

#include <QLockFile>
#include <QObject>

#include <memory>
#include <string>
#include <vector>

class QSocketNotifier;

namespace kestrel::ui {

class TSingleInstance final : public QObject {
  Q_OBJECT

 public:
  explicit TSingleInstance(const std::string& settingsDirectory, QObject* parent = nullptr);
  ~TSingleInstance() override;

  // True when this is the only copy on the directory: it now holds the lock and listens.
  bool Claim();
  // From a later copy: hands `args` to the running one. False when it could not be reached.
  bool HandOver(const std::vector<std::string>& args);

 signals:
  // In the running copy: a later start's arguments, after which the window comes forward.
  void Started(const std::vector<std::string>& args);

 private:
  struct TConnection;
  void Accept();
  void Receive(TConnection& connection);
  void Drop(const TConnection& connection);

  std::string socketPath_;
  QLockFile lock_;
  int listener_ = -1;
  QSocketNotifier* accepting_ = nullptr;
  std::vector<std::unique_ptr<TConnection>> connections_;
};

}  // namespace kestrel::ui
