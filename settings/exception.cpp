#include "settings/exception.h"

namespace kestrel {

std::string_view EFileException::KindText(Kind kind) {
  switch (kind) {
    case kOpen: return "File Open Error";
    case kCreate: return "File Create Error";
    case kDelete: return "File Delete Error";
    case kRead: return "File Read Error";
    case kWrite: return "File Write Error";
  }
  return "File Error";
}

EFileException::EFileException(Kind kind, std::string_view fileName)
    : Exception(std::string(KindText(kind)) + ": \r\n" + std::string(fileName)),
      kind_(kind),
      fileName_(fileName) {}

void RaiseFileError(EFileException::Kind kind, std::string_view fileName) {
  throw EFileException(kind, fileName);
}

}  // namespace kestrel
