/*
 * Builds the messages of file errors and internal errors and throws them. RaiseFileError
 * constructs an EFileException, whose message joins the kind's text, the file name and, for a
 * nonzero errno, the reason from SystemReasonText. RaiseInternalError splits its report: the
 * detail goes to standard error, while the exception carries only a general text.
 */
#include "settings/exception.h"

#include <cerrno>
#include <cstdio>

#include "resources/text_ids.h"
#include "resources/text_table.h"

namespace kestrel {

std::string_view EFileException::KindText(Kind kind) {
  switch (kind) {
    case kOpen: return LoadText(text::kFileErrorOpen);
    case kCreate: return LoadText(text::kFileErrorCreate);
    case kDelete: return LoadText(text::kFileErrorDelete);
    case kRead: return LoadText(text::kFileErrorRead);
    case kWrite: return LoadText(text::kFileErrorWrite);
  }
  // Reached only by a value that is none of the enumerators, such as another number cast to Kind.
  return LoadText(text::kFileError);
}

std::string SystemReasonText(int systemError) {
  switch (systemError) {
    case ENOSPC: return std::string(LoadText(text::kSystemReasonNoSpace));
    case EACCES:
    case EPERM: return std::string(LoadText(text::kSystemReasonAccess));
    case ENOENT: return std::string(LoadText(text::kSystemReasonNotFound));
    case ENOTDIR: return std::string(LoadText(text::kSystemReasonNotDirectory));
    case EROFS: return std::string(LoadText(text::kSystemReasonReadOnly));
    case EDQUOT: return std::string(LoadText(text::kSystemReasonQuota));
    case EIO: return std::string(LoadText(text::kSystemReasonIo));
    case EISDIR: return std::string(LoadText(text::kSystemReasonIsDirectory));
    case EMFILE:
    case ENFILE: return std::string(LoadText(text::kSystemReasonTooManyFiles));
    case EFBIG: return std::string(LoadText(text::kSystemReasonFileTooLarge));
    case ENAMETOOLONG: return std::string(LoadText(text::kSystemReasonNameTooLong));
    case EEXIST: return std::string(LoadText(text::kSystemReasonExists));
    // An errno without a text of its own is put into a general pattern as a number.
    default: return LoadFormat(text::kSystemReasonOther, {int64_t{systemError}});
  }
}

namespace {

std::string FileErrorText(EFileException::Kind kind, std::string_view fileName, int systemError) {
  std::string text = std::string(EFileException::KindText(kind)) + ": \r\n" + std::string(fileName);
  if (systemError != 0) text += "\r\n" + SystemReasonText(systemError);
  return text;
}

}  // namespace

// The base class is constructed before the members, so the message is made from the parameters and
// not from kind_ or fileName_.
EFileException::EFileException(Kind kind, std::string_view fileName, int systemError)
    : Exception(FileErrorText(kind, fileName, systemError)),
      kind_(kind),
      fileName_(fileName),
      systemError_(systemError) {}

void RaiseFileError(EFileException::Kind kind, std::string_view fileName, int systemError) {
  throw EFileException(kind, fileName, systemError);
}

void RaiseInternalError(std::string_view detail) {
  // A string_view need not end in a null byte, so its length is passed as the precision.
  std::fprintf(stderr, "kestrel: internal error: %.*s\n", static_cast<int>(detail.size()),
               detail.data());
  throw Exception(std::string(LoadText(text::kErrorInternal)));
}

}  // namespace kestrel
