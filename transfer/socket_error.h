#pragma once
// Why a socket call failed, as the system said it: an errno value, or for a name that did
// not resolve the resolver's code (EAI_*, negative on this system); 0 for none. The text
// for one tells the user, in the interface's words, what went wrong with which server.

#include <string>
#include <string_view>

namespace kestrel {

// The error code for an errno value (a broken pipe counts as a reset connection).
int SocketErrorFromErrno(int errnoValue);
// The error code for a getaddrinfo result code; a system error inside it gives its errno.
int SocketErrorFromResolver(int gaiCode);

// Empty for 0; otherwise the reason, naming `host` (and `port` where it matters).
std::string SocketErrorText(int code, std::string_view host, int port);

}  // namespace kestrel
