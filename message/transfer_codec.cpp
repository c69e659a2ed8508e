#include "message/transfer_codec.h"

#include <cstdint>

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

void TTransferCodec::Report(int percent) {
  reported_ = percent;
  if (OnProgress) OnProgress(*this, percent);
}

}  // namespace kestrel
