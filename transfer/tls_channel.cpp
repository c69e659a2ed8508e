/*
 * Runs a client TLS session over a socket that the caller opened, using OpenSSL functions looked
 * up at run time. The constructor loads those functions and fixes the certificate and host checks
 * before a byte is sent. Handshake, Write and Read then each make one attempt, and StepOf turns
 * its result into what the caller must do next: wait for the socket and repeat, stop, or go on.
 * The steps share the thread's OpenSSL error queue, so each one empties it before it starts.
 */
#include "transfer/tls_channel.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "settings/shared_library.h"
#include "transfer/socket_session.h"

namespace kestrel {

namespace {

// libssl (and libcrypto under it), opened when the first session is set up
// (TSharedLibrary): most runs of the front end never connect.
struct TOpenSslCalls {
  // decltype takes each pointer's type from the OpenSSL headers without referring to the function
  // itself, so a changed signature is caught when compiling and the program needs no link to the
  // library.
  decltype(&TLS_client_method) clientMethod = nullptr;
  decltype(&SSL_CTX_new) ctxNew = nullptr;
  decltype(&SSL_CTX_free) ctxFree = nullptr;
  decltype(&SSL_CTX_ctrl) ctxCtrl = nullptr;
  decltype(&SSL_CTX_set_verify) ctxSetVerify = nullptr;
  decltype(&SSL_CTX_set_default_verify_paths) ctxDefaultPaths = nullptr;
  decltype(&SSL_CTX_load_verify_locations) ctxLoadLocations = nullptr;
  decltype(&SSL_new) sslNew = nullptr;
  decltype(&SSL_free) sslFree = nullptr;
  decltype(&SSL_ctrl) sslCtrl = nullptr;
  decltype(&SSL_set_fd) setFd = nullptr;
  decltype(&SSL_get0_param) param = nullptr;
  decltype(&X509_VERIFY_PARAM_set1_ip_asc) setIp = nullptr;
  decltype(&SSL_set_hostflags) setHostFlags = nullptr;
  decltype(&SSL_set1_host) setHost = nullptr;
  decltype(&SSL_get_error) getError = nullptr;
  decltype(&SSL_connect) connect = nullptr;
  decltype(&SSL_write_ex) write = nullptr;
  decltype(&SSL_read_ex) read = nullptr;
  decltype(&SSL_shutdown) shutdown = nullptr;
  decltype(&SSL_get_verify_result) verifyResult = nullptr;
  decltype(&ERR_get_error) errGet = nullptr;
  decltype(&ERR_clear_error) errClear = nullptr;
  bool loaded = false;
};

// Each name must be a function the library exports. Header macros have no symbol to find, which is
// why SSL_CTX_ctrl and SSL_ctrl are looked up here and called with their command numbers.
TOpenSslCalls LoadOpenSslCalls() {
  TOpenSslCalls calls;
  TSharedLibrary library("libssl.so.3");
  library.Find(calls.clientMethod, "TLS_client_method");
  library.Find(calls.ctxNew, "SSL_CTX_new");
  library.Find(calls.ctxFree, "SSL_CTX_free");
  library.Find(calls.ctxCtrl, "SSL_CTX_ctrl");
  library.Find(calls.ctxSetVerify, "SSL_CTX_set_verify");
  library.Find(calls.ctxDefaultPaths, "SSL_CTX_set_default_verify_paths");
  library.Find(calls.ctxLoadLocations, "SSL_CTX_load_verify_locations");
  library.Find(calls.sslNew, "SSL_new");
  library.Find(calls.sslFree, "SSL_free");
  library.Find(calls.sslCtrl, "SSL_ctrl");
  library.Find(calls.setFd, "SSL_set_fd");
  library.Find(calls.param, "SSL_get0_param");
  library.Find(calls.setIp, "X509_VERIFY_PARAM_set1_ip_asc");
  library.Find(calls.setHostFlags, "SSL_set_hostflags");
  library.Find(calls.setHost, "SSL_set1_host");
  library.Find(calls.getError, "SSL_get_error");
  library.Find(calls.connect, "SSL_connect");
  library.Find(calls.write, "SSL_write_ex");
  library.Find(calls.read, "SSL_read_ex");
  library.Find(calls.shutdown, "SSL_shutdown");
  library.Find(calls.verifyResult, "SSL_get_verify_result");
  library.Find(calls.errGet, "ERR_get_error");
  library.Find(calls.errClear, "ERR_clear_error");
  calls.loaded = library.AllFound();
  return calls;
}

// The calls, looked up on first use; a channel uses them once its constructor found them
// loaded.
const TOpenSslCalls& OpenSsl() {
  // The static is set up once and keeps a failed load as well, so later channels are refused
  // without another try.
  static const TOpenSslCalls calls = LoadOpenSslCalls();
  return calls;
}

bool IsAddressLiteral(const std::string& host) {
  unsigned char buffer[16];
  return inet_pton(AF_INET, host.c_str(), buffer) == 1 ||
         inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

// Why the server's certificate did not pass, in the user's words.
std::string CertificateReason(long verify) {
  switch (verify) {
    case X509_V_ERR_CERT_HAS_EXPIRED: return std::string(LoadText(text::kReasonCertificateExpired));
    case X509_V_ERR_CERT_NOT_YET_VALID:
      return std::string(LoadText(text::kReasonCertificateNotYetValid));
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
      return std::string(LoadText(text::kReasonCertificateSelfSigned));
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
      return std::string(LoadText(text::kReasonCertificateUnknownIssuer));
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
      return std::string(LoadText(text::kReasonCertificateWrongHost));
    // The code's number goes into the text, so a reason without wording of its own can still be
    // told apart.
    default: return LoadFormat(text::kReasonCertificateOther, {int64_t{verify}});
  }
}

}  // namespace

// Settings go on the context before SSL_new, because the session takes over its verify mode and
// lowest version at that moment. The socket stays the caller's and must remain open as long as the
// channel is used.
TTlsChannel::TTlsChannel(int fd, const std::string& host, const std::string& caFile) : host_(host) {
  const TOpenSslCalls& ssl = OpenSsl();
  if (!ssl.loaded) throw ETlsError(LoadFormat(text::kErrorTlsSetupFailed, {host}));
  ctx_ = ssl.ctxNew(ssl.clientMethod());
  if (ctx_ == nullptr) throw ETlsError(LoadFormat(text::kErrorTlsSetupFailed, {host}));
  // A constructor that throws runs no destructor: the context goes here.
  const auto fail = [&](const std::string& text) {
    // ssl_ is still null wherever this is called, so the context is all there is to release.
    ssl.ctxFree(ctx_);
    throw ETlsError(text);
  };
  // SSL_CTX_set_min_proto_version, a macro for this call.
  ssl.ctxCtrl(ctx_, SSL_CTRL_SET_MIN_PROTO_VERSION, TLS1_2_VERSION, nullptr);
  // With SSL_VERIFY_PEER a client handshake ends on a certificate that fails the checks; without
  // it the handshake would go on regardless.
  ssl.ctxSetVerify(ctx_, SSL_VERIFY_PEER, nullptr);
  ssl.ctxDefaultPaths(ctx_);
  // The file adds to the default CA locations and does not replace them.
  if (!caFile.empty() && ssl.ctxLoadLocations(ctx_, caFile.c_str(), nullptr) != 1) {
    ssl.errClear();
    fail(LoadFormat(text::kErrorCaFileUnreadable, {caFile}));
  }
  ssl_ = ssl.sslNew(ctx_);
  if (ssl_ == nullptr) fail(LoadFormat(text::kErrorTlsSetupFailed, {host}));
  // SSL_set_mode, a macro for this call.
  ssl.sslCtrl(ssl_, SSL_CTRL_MODE, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER, nullptr);
  // SSL_set_fd does not hand over the descriptor, so freeing the session leaves the socket open.
  ssl.setFd(ssl_, fd);
  // An address is compared with the certificate's IP entries and sends no SNI, which carries DNS
  // names only.
  if (IsAddressLiteral(host)) {
    ssl.setIp(ssl.param(ssl_), host.c_str());
  } else {
    // The SNI macro hides an old-style cast; this is the call it stands for.
    ssl.sslCtrl(ssl_, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
                const_cast<char*>(host_.c_str()));
    // Refuses patterns such as "mail*.example.org"; "*.example.org" still matches one whole label.
    ssl.setHostFlags(ssl_, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    ssl.setHost(ssl_, host.c_str());
  }
}

// Sends nothing to the server, so Shutdown has to come first if close_notify is wanted.
TTlsChannel::~TTlsChannel() {
  OpenSsl().sslFree(ssl_);
  OpenSsl().ctxFree(ctx_);
}

// Must directly follow the call that gave the result, on the same thread, since SSL_get_error also
// looks at the error queue.
TTlsChannel::TStep TTlsChannel::StepOf(int result) {
  switch (OpenSsl().getError(ssl_, result)) {
    // Either direction can come from any step: a Write may need to read first, so the caller waits
    // for what is returned here.
    case SSL_ERROR_WANT_READ: return TStep::kWantRead;
    case SSL_ERROR_WANT_WRITE: return TStep::kWantWrite;
    case SSL_ERROR_ZERO_RETURN: return TStep::kClosed;
    default:
      // Takes the oldest entry, then drops the rest. An empty queue gives 0, which counts as
      // closed below.
      lastError_ = OpenSsl().errGet();
      OpenSsl().errClear();
      // A server that simply drops the connection has closed it, as on a plain one.
      if (lastError_ == 0 || ERR_GET_REASON(lastError_) == SSL_R_UNEXPECTED_EOF_WHILE_READING) {
        return TStep::kClosed;
      }
      return TStep::kFailed;
  }
}

// Repeated by the caller after each wait until it returns kDone; a rejected certificate comes back
// as kFailed.
TTlsChannel::TStep TTlsChannel::Handshake() {
  OpenSsl().errClear();
  int result = OpenSsl().connect(ssl_);
  return result == 1 ? TStep::kDone : StepOf(result);
}

// Partial writes are not enabled, so kDone means that all bytes were taken. After a wait the same
// bytes must be offered again, though the buffer may have moved.
TTlsChannel::TStep TTlsChannel::Write(const char* data, size_t size, size_t& written) {
  OpenSsl().errClear();
  int result = OpenSsl().write(ssl_, data, size, &written);
  return result == 1 ? TStep::kDone : StepOf(result);
}

// kDone may bring fewer bytes than asked for. Decrypted bytes that did not fit stay inside the
// session, where polling the socket does not show them, so try Read before waiting.
TTlsChannel::TStep TTlsChannel::Read(char* data, size_t size, size_t& received) {
  OpenSsl().errClear();
  int result = OpenSsl().read(ssl_, data, size, &received);
  return result == 1 ? TStep::kDone : StepOf(result);
}

std::string TTlsChannel::FailureText() const {
  // The result is also X509_V_OK when no certificate was received, and then the general handshake
  // text is used.
  long verify = OpenSsl().verifyResult(ssl_);
  if (verify != X509_V_OK) {
    return LoadFormat(text::kErrorCertificateNotTrusted, {host_, CertificateReason(verify)});
  }
  return LoadFormat(text::kErrorTlsHandshakeFailed, {host_});
}

void TTlsChannel::Shutdown() {
  OpenSsl().shutdown(ssl_);
  // The result of the shutdown is not used, so an error it queued is dropped here and does not
  // linger on the thread.
  OpenSsl().errClear();
}

}  // namespace kestrel
