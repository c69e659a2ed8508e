// codec_bench OPERATION INPUT OUTPUT: runs one codec over a whole file the way the mail
// decoder and encoder do (file streams, the pump called after every line).
// OPERATION: base64-encode, base64-decode, qp-decode, uu-encode, uu-decode.
#include <cstdio>
#include <string>
#include <string_view>

#include "message/base64.h"
#include "message/codec_errors.h"
#include "message/quoted_printable.h"
#include "message/uucode.h"

using namespace kestrel;

namespace {

// Counts pump calls so that the per-line call is really made and not optimised away.
class TCountingPump final : public TPump {
 public:
  void Pump() override { ++calls; }
  long calls = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: codec_bench OPERATION INPUT OUTPUT\n");
    return 2;
  }
  const std::string_view op = argv[1];
  try {
    TFileStream in(argv[2], TFileStream::TMode::kRead);
    TFileStream out(argv[3], TFileStream::TMode::kCreate);
    TCountingPump pump;
    if (op == "base64-encode" || op == "base64-decode") {
      const bool encode = op == "base64-encode";
      TBase64 codec(in, 0, in.Size(), out, encode ? TBase64::kEncode : TBase64::kDecode, pump);
      encode ? codec.Encode() : codec.Decode();
    } else if (op == "uu-encode" || op == "uu-decode") {
      const bool encode = op == "uu-encode";
      TUUCode codec(in, 0, in.Size(), out, encode ? TUUCode::kEncode : TUUCode::kDecode, pump);
      encode ? codec.Encode() : codec.Decode();
    } else if (op == "qp-decode") {
      TQuotedPrintable(in, 0, in.Size(), out, pump).Decode();
    } else {
      std::fprintf(stderr, "unknown operation %s\n", argv[1]);
      return 2;
    }
    out.Flush();
    std::fprintf(stderr, "%ld lines\n", pump.calls);
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s\n", e.Message().c_str());
    return 1;
  }
  return 0;
}
