#include "transfer/tls_channel.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "transfer/mail_base.h"

namespace kestrel {

namespace {

bool IsAddressLiteral(const std::string& host) {
  unsigned char buffer[16];
  return inet_pton(AF_INET, host.c_str(), buffer) == 1 ||
         inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

std::string OpenSslErrorText(unsigned long error) {
  if (error == 0) return "the connection ended during the handshake";
  char text[256];
  ERR_error_string_n(error, text, sizeof text);
  return text;
}

}  // namespace

TTlsChannel::TTlsChannel(int fd, const std::string& host, const std::string& caFile)
    : host_(host) {
  ctx_ = SSL_CTX_new(TLS_client_method());
  if (ctx_ == nullptr) throw ETlsError("TLS could not be set up for \"" + host + "\"");
  SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION);
  SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
  SSL_CTX_set_default_verify_paths(ctx_);
  if (!caFile.empty() && SSL_CTX_load_verify_locations(ctx_, caFile.c_str(), nullptr) != 1) {
    ERR_clear_error();
    throw ETlsError("The CA file \"" + caFile + "\" could not be read (connecting to \"" + host +
                    "\")");
  }
  ssl_ = SSL_new(ctx_);
  if (ssl_ == nullptr) throw ETlsError("TLS could not be set up for \"" + host + "\"");
  SSL_set_mode(ssl_, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  SSL_set_fd(ssl_, fd);
  if (IsAddressLiteral(host)) {
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_), host.c_str());
  } else {
    // The SNI macro hides an old-style cast; this is the call it stands for.
    SSL_ctrl(ssl_, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
             const_cast<char*>(host_.c_str()));
    SSL_set_hostflags(ssl_, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    SSL_set1_host(ssl_, host.c_str());
  }
}

TTlsChannel::~TTlsChannel() {
  SSL_free(ssl_);
  SSL_CTX_free(ctx_);
}

TTlsChannel::TStep TTlsChannel::StepOf(int result) {
  switch (SSL_get_error(ssl_, result)) {
    case SSL_ERROR_WANT_READ: return TStep::kWantRead;
    case SSL_ERROR_WANT_WRITE: return TStep::kWantWrite;
    case SSL_ERROR_ZERO_RETURN: return TStep::kClosed;
    default:
      lastError_ = ERR_get_error();
      ERR_clear_error();
      // A server that simply drops the connection has closed it, as on a plain one.
      if (lastError_ == 0 || ERR_GET_REASON(lastError_) == SSL_R_UNEXPECTED_EOF_WHILE_READING) {
        return TStep::kClosed;
      }
      return TStep::kFailed;
  }
}

TTlsChannel::TStep TTlsChannel::Handshake() {
  ERR_clear_error();
  int result = SSL_connect(ssl_);
  return result == 1 ? TStep::kDone : StepOf(result);
}

TTlsChannel::TStep TTlsChannel::Write(const char* data, size_t size, size_t& written) {
  ERR_clear_error();
  int result = SSL_write_ex(ssl_, data, size, &written);
  return result == 1 ? TStep::kDone : StepOf(result);
}

TTlsChannel::TStep TTlsChannel::Read(char* data, size_t size, size_t& received) {
  ERR_clear_error();
  int result = SSL_read_ex(ssl_, data, size, &received);
  return result == 1 ? TStep::kDone : StepOf(result);
}

std::string TTlsChannel::FailureText() const {
  long verify = SSL_get_verify_result(ssl_);
  if (verify != X509_V_OK) {
    return "The certificate of the server \"" + host_ + "\" did not pass the check: " +
           X509_verify_cert_error_string(verify);
  }
  return "The TLS handshake with the server \"" + host_ + "\" failed: " +
         OpenSslErrorText(lastError_);
}

void TTlsChannel::Shutdown() {
  SSL_shutdown(ssl_);
  ERR_clear_error();
}

}  // namespace kestrel
