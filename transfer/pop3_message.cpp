#include "transfer/pop3_message.h"

#include <algorithm>
#include <cerrno>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "settings/exception.h"
#include "message/header_fields.h"
#include "message/header_words.h"
#include "message/mail_date.h"
#include "text/text_bytes.h"
#include "store/line_io.h"

namespace kestrel {

namespace {

// A header block longer than this is not read further for the summary fields; the text
// itself is kept whole.
constexpr int64_t kMaxHeaderBytes = 1 << 20;

std::string TempFileTemplate() {
  std::error_code error;
  std::filesystem::path directory = std::filesystem::temp_directory_path(error);
  if (error) directory = "/tmp";
  return (directory / "popXXXXXX").string();
}

// The value of the field that starts at `name` (after "\r\n"), up to the next CR LF.
std::string PeekField(std::string_view text, std::string_view name) {
  size_t at = FindText(text, name, 0, true);
  if (at == kNotFound) return {};
  size_t start = at + name.size();
  size_t end = text.find("\r\n", start);
  return std::string(
      TrimBlanks(text.substr(start, end == std::string_view::npos ? end : end - start)));
}

}  // namespace

TMessageBody::TMessageBody(int64_t expectedSize, int64_t memoryLimit) : memoryLimit_(memoryLimit) {
  if (expectedSize <= memoryLimit_) {
    auto memory = std::make_unique<TMemoryStream>();
    // Room for what the server announced, so that a large text is not copied as it grows.
    memory->Reserve(static_cast<size_t>(std::max<int64_t>(expectedSize, 0)));
    stream_ = std::move(memory);
  } else {
    OpenTempFile();
  }
}

void TMessageBody::OpenTempFile() {
  std::string name = TempFileTemplate();
  int fd = ::mkstemp(name.data());  // mode 0600: the message is the user's alone
  if (fd == -1) RaiseFileError(EFileException::kCreate, name, errno);
  ::close(fd);
  tempFileName_ = name;
  try {
    stream_ = std::make_unique<TFileStream>(name, TFileStream::TMode::kCreate);
  } catch (...) {
    ::unlink(name.c_str());
    tempFileName_.clear();
    throw;
  }
}

void TMessageBody::Write(std::string_view bytes) {
  if (tempFileName_.empty() &&
      stream_->Size() + static_cast<int64_t>(bytes.size()) > memoryLimit_) {
    std::unique_ptr<TStream> memory = std::move(stream_);
    OpenTempFile();
    stream_->Write(static_cast<TMemoryStream&>(*memory).Bytes());
  }
  stream_->Write(bytes);
}

TMessageBody::~TMessageBody() {
  stream_.reset();
  if (!tempFileName_.empty()) ::unlink(tempFileName_.c_str());
}

TMailMessage::TMailMessage(std::unique_ptr<TMessageBody> body) : body_(std::move(body)) {}

void TMailMessage::ParseHeaders() {
  TStream& stream = Stream();
  stream.SetPosition(0);
  THeaderLines lines;
  while (stream.Position() < stream.Size() && stream.Position() < kMaxHeaderBytes) {
    std::string line = ReadLine(stream);
    if (line.empty()) break;
    lines.push_back(std::move(line));
  }
  stream.SetPosition(0);
  From = GetHeaderField(lines, "From:");
  Subject = GetHeaderField(lines, "Subject:");
  int64_t size = stream.Size();
  Size = size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
  Priority = GetPriority(lines, "Priority");
  std::string date = GetHeaderField(lines, "Date:");
  if (!date.empty()) Date = ParseMailDate(date);
}

std::string PeekText(std::string_view textStart) {
  std::string text = "\r\n";
  size_t headerEnd = textStart.find("\r\n\r\n");
  text.append(textStart.substr(0, headerEnd == std::string_view::npos ? headerEnd : headerEnd + 2));
  try {
    std::string names = ParseAddressList(DecodeHeaderWord(PeekField(text, "\r\nFROM:"))).Names;
    std::string name(TrimBlanks(names));
    if (name.empty()) return {};
    if (FindText(text, "\r\nSUBJECT:", 0, true) == kNotFound) return name;
    return name + ": " + DecodeHeaderWord(PeekField(text, "\r\nSUBJECT:"));
  } catch (const Exception&) {
    return {};  // the peek only feeds the trace; a header it cannot read shows nothing
  }
}

}  // namespace kestrel
