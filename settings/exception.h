#pragma once
// The root of every failure the core raises. Each subsystem derives its own families
// (EFileException here, EIdxFileError in store/, EMailError in transfer/, ...) directly
// from Exception, so that a handler tells them apart by class and shows Message().

#include <exception>
#include <string>
#include <string_view>

namespace kestrel {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  // The text shown to the user (system character set).
  const std::string& Message() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// A file the mail store, the cipher or an importer could not use. The message is the
// kind's text, ": ", CR LF and the file name; when a system call failed, CR LF and the
// system's reason follow in the interface's words (SystemReasonText).
class EFileException : public Exception {
 public:
  enum Kind { kOpen = 0, kCreate = 1, kDelete = 2, kRead = 3, kWrite = 4 };

  // `systemError` is the errno of the failed call, or 0 when the fault is not the
  // system's (a short read, a damaged or oversized file).
  EFileException(Kind kind, std::string_view fileName, int systemError = 0);
  Kind FileErrorKind() const noexcept { return kind_; }
  const std::string& FileName() const noexcept { return fileName_; }
  int SystemError() const noexcept { return systemError_; }

  static std::string_view KindText(Kind kind);

 private:
  Kind kind_;
  std::string fileName_;
  int systemError_;
};

// What an errno value means for the user: "磁盘空间不足" for ENOSPC, and so on; a rare one
// by its number.
std::string SystemReasonText(int systemError);

// A condition the program's own logic rules out: the user gets a plain error in the
// interface's words, standard error the detail for whoever looks into it.
[[noreturn]] void RaiseInternalError(std::string_view detail);

// Callers pass errno right after the system call that failed.
[[noreturn]] void RaiseFileError(EFileException::Kind kind, std::string_view fileName,
                                 int systemError = 0);

}  // namespace kestrel
