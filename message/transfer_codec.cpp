#include "message/transfer_codec.h"

#include <cstdint>
#include <string>

#include "message/codec_io.h"

namespace kestrel {

TTransferCodec::TTransferCodec(TStream& input, int64_t start, int64_t size, TStream& output,
                               TDirection direction, int progressStep, TPump& pump)
    : ProgressStep(progressStep),
      input_(input),
      start_(start),
      size_(size),
      output_(output),
      direction_(direction),
      pump_(pump) {}

void TTransferCodec::Start() {
  reported_ = -1;
  percent_ = 0;
  total_ = -1;
  if (OnStart) OnStart(*this);
}

void TTransferCodec::LineDone(int64_t done, int64_t total) {
  // The percent changes every hundredth of the run; lines in between only compare.
  if (done >= nextPercentAt_ || total != total_) {
    total_ = total;
    percent_ = total > 0 ? static_cast<int>(done * 100 / total) : 100;
    nextPercentAt_ = total > 0 ? ((percent_ + 1) * total + 99) / 100 : INT64_MAX;
    // A gauge needs each percent once; a per-line event would cost more than the line.
    if (percent_ != reported_ && ProgressStep > 0 && percent_ % ProgressStep == 0) {
      Report(percent_);
    }
  }
  pump_.Pump();
}

void TTransferCodec::Finish() {
  percent_ = 100;
  Report(100);
  if (OnFinish) OnFinish(*this);
}

size_t TTransferCodec::EncodeLines(size_t lineBytes, size_t maxLineChars, TLineEncoder encodeLine,
                                   TBufferedOutput& out) {
  input_.SetPosition(start_);
  const int64_t total = input_.Size() - start_;
  const size_t chunkLines = 4096;
  // Whole lines per chunk, so that only the last chunk holds a short line; a small input
  // gets a chunk just larger than itself.
  const size_t chunkSize =
      total >= static_cast<int64_t>(lineBytes * chunkLines)
          ? lineBytes * chunkLines
          : (static_cast<size_t>(total > 0 ? total : 0) / lineBytes + 1) * lineBytes;
  std::string chunk(chunkSize, '\0');
  int64_t done = 0;
  size_t n = 0;
  bool more = true;
  while (more) {
    const size_t have = ReadFull(input_, chunk.data(), chunkSize);
    for (size_t used = 0; more; used += lineBytes) {
      n = have - used < lineBytes ? have - used : lineBytes;
      if (n == 0 && have == chunkSize) break;
      char* line = out.Reserve(maxLineChars + 2);
      const size_t len =
          encodeLine(reinterpret_cast<const unsigned char*>(chunk.data() + used), n, line);
      line[len] = '\r';
      line[len + 1] = '\n';
      out.Commit(len + 2);
      done += static_cast<int64_t>(n);
      LineDone(done, total);
      more = n == lineBytes && !Cancel;
    }
  }
  return n < lineBytes ? n : 0;
}

void TTransferCodec::Report(int percent) {
  reported_ = percent;
  if (OnProgress) OnProgress(*this, percent);
}

}  // namespace kestrel
