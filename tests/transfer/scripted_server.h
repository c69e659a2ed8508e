#pragma once
// A small loopback server for faults that real servers do not make: it runs a script of
// steps on its own thread (expect a line from the client, send bytes whole or in pieces,
// stall, close, accept the next connection) and records every line the client sent.
// Blocking sockets with a receive limit keep it from ever waiting forever.

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kestrel::test {

class ScriptedServer {
 public:
  struct Step {
    enum Kind { kExpect, kSend, kSendBytewise, kStall, kClose, kAccept, kReadRest };
    Kind kind;
    std::string text;
  };

  ScriptedServer();
  ~ScriptedServer();  // ends the script, closes everything, joins the thread

  // Steps, in order; the first connection is accepted before the first step.
  ScriptedServer& Expect(std::string line);  // one client line (without CR LF)
  ScriptedServer& Send(std::string bytes);
  ScriptedServer& SendBytewise(std::string bytes);  // one byte per send, a pause between
  ScriptedServer& Stall();                          // sends nothing more until the client goes away
  ScriptedServer& Close();                          // closes the connection
  ScriptedServer& Accept();                         // takes the client's next connection
  ScriptedServer& ReadRest();                       // records client lines until the client closes
  // Starts the thread once every step is given.
  void Run();

  uint16_t Port() const { return port_; }
  // Lines the client sent, in order, without CR LF.
  std::vector<std::string> Received() const;
  // Mismatches between expected and received lines (empty when the script held).
  std::vector<std::string> Failures() const;

 private:
  void Serve();
  bool ReadLine(std::string& line);
  void Record(const std::string& line);
  void Fail(const std::string& text);

  int listenFd_ = -1;
  int fd_ = -1;
  uint16_t port_ = 0;
  std::vector<Step> steps_;
  std::string pending_;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<std::string> received_;
  std::vector<std::string> failures_;
};

}  // namespace kestrel::test
