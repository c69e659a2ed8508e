#pragma once
// One client-side TLS session over a connected non-blocking socket (OpenSSL 3). The
// server's chain is checked against the system's CA store plus an optional extra CA file,
// and its certificate must name the host the user configured (DNS name or IP address).

#include <cstddef>
#include <string>

struct ssl_st;
struct ssl_ctx_st;

namespace kestrel {

class TTlsChannel {
 public:
  // What a non-blocking step needs next.
  enum class TStep { kDone, kWantRead, kWantWrite, kClosed, kFailed };

  // Raises ETlsError when the CA file cannot be loaded or the session not set up.
  TTlsChannel(int fd, const std::string& host, const std::string& caFile);
  ~TTlsChannel();
  TTlsChannel(const TTlsChannel&) = delete;
  TTlsChannel& operator=(const TTlsChannel&) = delete;

  TStep Handshake();
  TStep Write(const char* data, size_t size, size_t& written);
  TStep Read(char* data, size_t size, size_t& received);
  // After a failed Handshake: why, naming the host (certificate check or TLS alert).
  std::string FailureText() const;
  // Sends close_notify without waiting for the answer.
  void Shutdown();

 private:
  TStep StepOf(int result);

  std::string host_;
  ssl_ctx_st* ctx_ = nullptr;
  ssl_st* ssl_ = nullptr;
  unsigned long lastError_ = 0;  // the OpenSSL error of the last failed step
};

}  // namespace kestrel
