#pragma once
// What the Base64 and the UU codec share: one run over a byte range of an input stream
// into an output stream, progress in percent, a Cancel flag and three optional events.
// The pump is called after every line so that the windows stay responsive; a pump or an
// event handler may set Cancel to end the run after the current line.

#include <cstdint>
#include <functional>

#include "settings/pump.h"
#include "store/stream.h"

namespace kestrel {

class TBufferedOutput;

class TTransferCodec {
 public:
  enum TDirection { kEncode = 0, kDecode = 1 };
  using TNotifyEvent = std::function<void(TTransferCodec& sender)>;
  using TProgressEvent = std::function<void(TTransferCodec& sender, int percent)>;

  TTransferCodec(const TTransferCodec&) = delete;
  TTransferCodec& operator=(const TTransferCodec&) = delete;
  virtual ~TTransferCodec() = default;

  virtual void Encode() = 0;
  virtual void Decode() = 0;

  TDirection Direction() const { return direction_; }
  int Percent() const { return percent_; }

  // Raised before the first line, on lines whose percent is a multiple of ProgressStep
  // (once per such percent value), and after the last line, also when the run fails.
  TNotifyEvent OnStart;
  TProgressEvent OnProgress;
  TNotifyEvent OnFinish;
  int ProgressStep;
  bool Cancel = false;

 protected:
  TTransferCodec(TStream& input, int64_t start, int64_t size, TStream& output, TDirection direction,
                 int progressStep, TPump& pump);

  // Percent of `done` out of `total` (100 when total is not positive), reported through
  // OnProgress when it is a multiple of ProgressStep not reported yet; then the pump.
  void LineDone(int64_t done, int64_t total);
  void Start();
  void Finish();

  // Turns the input from start_ into lines: each takes `lineBytes` input bytes (the last
  // one fewer), is written by `encodeLine` (at most `maxLineChars` characters) and ends
  // with CR LF; progress and Cancel are checked after every line. Returns the input bytes
  // of the last line written (0 when the input ended on a line boundary or was empty).
  using TLineEncoder = size_t (*)(const unsigned char* in, size_t n, char* out);
  size_t EncodeLines(size_t lineBytes, size_t maxLineChars, TLineEncoder encodeLine,
                     TBufferedOutput& out);

  TStream& input_;
  int64_t start_;
  int64_t size_;
  TStream& output_;

 private:
  void Report(int percent);

  TDirection direction_;
  TPump& pump_;
  int percent_ = 0;
  int reported_ = -1;
  int64_t total_ = -1;         // the total that nextPercentAt_ was reckoned for
  int64_t nextPercentAt_ = 0;  // the first count of a higher percent
};

}  // namespace kestrel
