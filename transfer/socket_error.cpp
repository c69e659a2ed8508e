#include "transfer/socket_error.h"

#include <netdb.h>

#include <cerrno>

#include "resources/text_ids.h"
#include "resources/text_table.h"

namespace kestrel {

// The two kinds of code must not overlap.
static_assert(EAI_NONAME < 0 && EAI_AGAIN < 0 && EAI_SYSTEM < 0);

int SocketErrorFromErrno(int errnoValue) { return errnoValue == EPIPE ? ECONNRESET : errnoValue; }

int SocketErrorFromResolver(int gaiCode) {
  if (gaiCode == EAI_SYSTEM) return SocketErrorFromErrno(errno);
  return gaiCode;
}

std::string SocketErrorText(int code, std::string_view host, int port) {
  const int64_t portNumber = port;
  switch (code) {
    case 0: return {};
    case ECONNREFUSED: return LoadFormat(text::kReasonConnectionRefused, {host, portNumber});
    case ETIMEDOUT: return LoadFormat(text::kReasonTimedOut, {host, portNumber});
    case ECONNRESET:
    case ECONNABORTED:
    case ENETRESET: return LoadFormat(text::kReasonConnectionReset, {host, portNumber});
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN:
    case EHOSTDOWN: return LoadFormat(text::kReasonNetworkUnreachable, {host});
    case ENOTCONN:
    case ESHUTDOWN: return LoadFormat(text::kReasonNotConnected, {host});
    case EINTR: return std::string(LoadText(text::kReasonCanceled));
    case EAI_NONAME:
#ifdef EAI_NODATA
    case EAI_NODATA:
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY:
#endif
      return LoadFormat(text::kReasonHostNotFound, {host});
    case EAI_AGAIN: return LoadFormat(text::kReasonResolverTryAgain, {host});
    default:
      if (code < 0) return LoadFormat(text::kReasonResolverFailed, {host});
      return LoadFormat(text::kReasonSystemError, {host, portNumber, int64_t{code}});
  }
}

}  // namespace kestrel
