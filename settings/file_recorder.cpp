/*
 * Holds the one process-wide recorder pointer, null until set; it is neither owned nor locked.
 */
#include "settings/file_recorder.h"

namespace kestrel {
namespace {

TFileRecorder*& Recorder() {
  static TFileRecorder* recorder = nullptr;
  return recorder;
}

}  // namespace

void SetFileRecorderForTesting(TFileRecorder* recorder) { Recorder() = recorder; }

TFileRecorder* FileRecorder() { return Recorder(); }

}  // namespace kestrel
