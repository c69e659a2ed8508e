/*
 * Builds the message of a file failure once, when the exception is made, and keeps the kind, name
 * and error number beside it for handlers that need more than text.
 */
#include "settings/exception.h"

#include <string.h>

namespace kestrel {

std::string_view EFileException::KindText(Kind kind) {
  switch (kind) {
    case kOpen: return "File Open Error";
    case kCreate: return "File Create Error";
    case kDelete: return "File Delete Error";
    case kRead: return "File Read Error";
    case kWrite: return "File Write Error";
  }
  // Reached only by a value outside the enumeration.
  return "File Error";
}

namespace {

std::string FileErrorText(EFileException::Kind kind, std::string_view fileName, int systemError) {
  std::string text = std::string(EFileException::KindText(kind)) + ": \r\n" + std::string(fileName);
  // Gives null for a number the system does not know; the message then ends after the file name,
  // as it does for 0.
  const char* reason = systemError != 0 ? ::strerrordesc_np(systemError) : nullptr;
  if (reason != nullptr) text += std::string("\r\n") + reason;
  return text;
}

}  // namespace

EFileException::EFileException(Kind kind, std::string_view fileName, int systemError)
    : Exception(FileErrorText(kind, fileName, systemError)),
      kind_(kind),
      fileName_(fileName),
      systemError_(systemError) {}

void RaiseFileError(EFileException::Kind kind, std::string_view fileName, int systemError) {
  throw EFileException(kind, fileName, systemError);
}

}  // namespace kestrel
