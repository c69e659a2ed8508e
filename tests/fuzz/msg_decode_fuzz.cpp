// Any bytes as a message stored in a box file: decoding ends (with a result or a named
// failure), every section lies inside the message, and every attachment can be saved or
// fails with a named error.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "settings/exception.h"
#include "settings/file_io.h"
#include "message/msg_decode.h"
#include "store/idx_record.h"
#include "store/stream.h"
#include "tests/fuzz/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kestrel;
  const std::string box = fuzz::ScratchDir() + "/fuzz.BOX";
  const std::string message(reinterpret_cast<const char*>(data), size);
  {
    // The message between two others' separators, as it lies in a box file.
    TFileStream out(box, TFileStream::TMode::kCreate);
    out.Write(kBoxSeparator);
    out.Write(message);
    out.Write(kBoxSeparator);
    out.Flush();
  }
  auto file = std::make_unique<TFileStream>(box, TFileStream::TMode::kRead);
  const auto length = static_cast<int64_t>(size);
  auto window = std::make_unique<TWindowStream>(std::move(file), kSeparatorSize, length);
  TMsgDecode decoder(std::move(window), 0, length);
  try {
    decoder.Decode();
  } catch (const Exception&) {
    // A named failure; what was found before it is checked below.
  }
  for (const TMsgSection& section : decoder.Sections()) {
    if (section.Start < 0 || section.Length < 0 || section.Start + section.Length > length)
      std::abort();
  }
  for (size_t i = 0; i < decoder.Attachments().size(); ++i) {
    try {
      // The sender's name never takes a file out of the directory.
      if (DirectoryOf(decoder.SaveAttachToDirectory(i, fuzz::ScratchDir())) != fuzz::ScratchDir())
        std::abort();
    } catch (const Exception&) {
    }
  }
  return 0;
}
