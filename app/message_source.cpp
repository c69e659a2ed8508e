/*
 * Holds one message's window on the box file from construction on. Reading lines and saving both
 * rewind that same stream first, so they can be called in any order and repeated.
 */
#include "app/message_source.h"

#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "settings/exception.h"
#include "store/idx_file.h"
#include "store/line_io.h"

namespace kestrel {

TMessageSource::TMessageSource(const std::string& basePath, int32_t number)
    : stream_(TMailBox(basePath).OpenMessage(number)) {
  if (!stream_) throw Exception(std::string(LoadText(text::kErrorMessageDeleted)));
}

TMessageSource::~TMessageSource() = default;

bool TMessageSource::ReadLines(bool headerOnly, size_t maxBytes, std::vector<std::string>& lines) {
  lines.clear();
  stream_->SetPosition(0);
  size_t bytes = 0;
  while (stream_->Position() < stream_->Size()) {
    std::string line = ReadLine(*stream_);
    if (headerOnly && line.empty()) break;
    // The 2 counts the CR LF that the line comes back without: with maxBytes 10, two lines of 3
    // characters just fit (5 + 5).
    bytes += line.size() + 2;
    if (bytes > maxBytes) return false;
    lines.push_back(std::move(line));
  }
  return true;
}

void TMessageSource::SaveAs(const std::string& fileName) {
  TFileStream file(fileName, TFileStream::TMode::kCreate);
  stream_->SetPosition(0);
  file.CopyFrom(*stream_, stream_->Size());
  file.Flush();
}

}  // namespace kestrel
