#pragma once
// The socket error table: the system's error numbers (errno, resolver codes) mapped onto
// the numbers of the interface text table (10004 .. 11004), and the text shown for one.

#include <string>

namespace kestrel {

// Numbers of the socket error table used by name in the code.
namespace sockerr {
inline constexpr int kInterrupted = 10004;  // a call ended by Cancel
inline constexpr int kConnectionAborted = 10053;
inline constexpr int kConnectionReset = 10054;
inline constexpr int kNotConnected = 10057;
inline constexpr int kTimedOut = 10060;
inline constexpr int kConnectionRefused = 10061;
inline constexpr int kHostNotFound = 11001;
inline constexpr int kTryAgain = 11002;
inline constexpr int kNoRecovery = 11003;
inline constexpr int kNoData = 11004;
}  // namespace sockerr

// The table number for an errno value; an errno with no counterpart maps to itself, so
// that the text shows "Winsock Error No. <errno>".
int SocketErrorFromErrno(int errnoValue);
// The table number for a getaddrinfo result code (EAI_*).
int SocketErrorFromResolver(int gaiCode);

// Empty for 0; "WinSock Error: " + the table text when the table has the number;
// "Winsock Error No. " + the number otherwise.
std::string SocketErrorText(int code);

}  // namespace kestrel
