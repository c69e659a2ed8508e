#include "transfer/socket_error.h"

#include <netdb.h>

#include <cerrno>
#include <string_view>

#include "resources/text_table.h"

namespace kestrel {

namespace {

struct TErrnoRow {
  int errnoValue;
  int tableNumber;
};

// The table keeps the numbering of the socket interface the texts were written for;
// each system error with a counterpart there maps onto it.
constexpr TErrnoRow kErrnoRows[] = {
    {EINTR, 10004},        {EBADF, 10009},           {EFAULT, 10014},
    {EINVAL, 10022},       {EMFILE, 10024},          {EAGAIN, 10035},
    {EINPROGRESS, 10036},  {EALREADY, 10037},        {ENOTSOCK, 10038},
    {EDESTADDRREQ, 10039}, {EMSGSIZE, 10040},        {EPROTOTYPE, 10041},
    {ENOPROTOOPT, 10042},  {EPROTONOSUPPORT, 10043}, {ESOCKTNOSUPPORT, 10044},
    {EOPNOTSUPP, 10045},   {EPFNOSUPPORT, 10046},    {EAFNOSUPPORT, 10047},
    {EADDRINUSE, 10048},   {EADDRNOTAVAIL, 10049},   {ENETDOWN, 10050},
    {ENETUNREACH, 10051},  {ENETRESET, 10052},       {ECONNABORTED, 10053},
    {ECONNRESET, 10054},   {EPIPE, 10054},           {ENOBUFS, 10055},
    {EISCONN, 10056},      {ENOTCONN, 10057},        {ESHUTDOWN, 10058},
    {ETOOMANYREFS, 10059}, {ETIMEDOUT, 10060},       {ECONNREFUSED, 10061},
    {ELOOP, 10062},        {ENAMETOOLONG, 10063},    {EHOSTDOWN, 10064},
    {EHOSTUNREACH, 10065}, {ENOTEMPTY, 10066},       {EUSERS, 10068},
    {EDQUOT, 10069},       {ESTALE, 10070},          {EREMOTE, 10071},
};

}  // namespace

int SocketErrorFromErrno(int errnoValue) {
  for (const TErrnoRow& row : kErrnoRows) {
    if (row.errnoValue == errnoValue) return row.tableNumber;
  }
  return errnoValue;
}

int SocketErrorFromResolver(int gaiCode) {
  switch (gaiCode) {
    case 0: return 0;
    case EAI_NONAME: return sockerr::kHostNotFound;
    case EAI_AGAIN: return sockerr::kTryAgain;
    case EAI_NODATA:
    case EAI_ADDRFAMILY: return sockerr::kNoData;
    case EAI_FAMILY: return 10047;
    case EAI_SOCKTYPE: return 10044;
    case EAI_MEMORY: return 10055;
    case EAI_SYSTEM: return SocketErrorFromErrno(errno);
    default: return sockerr::kNoRecovery;
  }
}

std::string SocketErrorText(int code) {
  if (code == 0) return {};
  std::string_view tableText =
      code > 0 ? LoadText(static_cast<uint32_t>(code)) : std::string_view{};
  if (!tableText.empty()) return "WinSock Error: " + std::string(tableText);
  return "Winsock Error No. " + std::to_string(code);
}

}  // namespace kestrel
