// mime_bench COMMAND ...: one step of the message benchmarks, timed inside, printing
// "seconds peak-kilobytes [result]" on one line.
//   encode BOX FILE        a message with FILE attached, written into the mailbox BOX
//   decode BOX             the last message of BOX decoded for display
//   save BOX OUT           the last message decoded and its first attachment saved to OUT
//   fill BOX COUNT         COUNT small messages appended to BOX (not timed against a peer)
//   search BOX TEXT        every message of BOX searched for TEXT; result: messages found
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/message_text_operations.h"
#include "bench/support/bench_support.h"
#include "settings/prompt.h"
#include "settings/setup_manager.h"
#include "message/msg_decode.h"
#include "message/msg_encode.h"
#include "store/idx_file.h"
#include "settings/msg_identify.h"

using namespace kestrel;

namespace {

long Run(const std::vector<std::string>& args, TPrompt& prompt) {
  const std::string& command = args.at(0);
  const std::string& box = args.at(1);
  if (command == "encode") {
    TSetupManager setup(box + ".INI");
    TMailHead head;
    head.number = kNoMessage;
    TMsgEncode encoder(box, head, setup, prompt);
    encoder.From = "Bench <bench@example.com>";
    encoder.ToLines = {"peer@example.org"};
    encoder.Subject = "a large attachment";
    encoder.BodyLines = {"See the attached file."};
    encoder.AttachmentFiles = {args.at(2)};
    encoder.Encode(true);
    return 0;
  }
  if (command == "decode" || command == "save") {
    std::unique_ptr<TMsgDecode> decoder = DecodeMessage(box, bench::LastMessage(box), prompt);
    if (command == "save") decoder->SaveAttachFile(0, args.at(2));
    return static_cast<long>(decoder->Text().size());
  }
  if (command == "fill") {
    TMailBox mailbox(box);
    const int count = std::stoi(args.at(2));
    for (int i = 0; i < count; ++i) {
      TMailHead head;
      head.number = kNoMessage;
      std::string text = "From: Sender " + std::to_string(i) + " <s" + std::to_string(i) +
                         "@example.com>\r\nTo: me@example.org\r\nSubject: report number " +
                         std::to_string(i) + "\r\nContent-Type: text/plain\r\n\r\n";
      for (int line = 0; line < 40; ++line) {
        text +=
            "Line " + std::to_string(line) + " of a message body with ordinary words in it.\r\n";
      }
      if (i % 100 == 7) text += "The rare word zanzibar appears here.\r\n";
      TMemoryStream stream(text);
      mailbox.AppendMessage(head, stream);
    }
    return count;
  }
  if (command == "search") {
    std::vector<int32_t> numbers;
    TMailBox(box).LoadIdentities(numbers);
    TMessageSearch search(box);
    long found = 0;
    for (int32_t number : numbers)
      found += search.Matches(number, args.at(2), false, false) ? 1 : 0;
    return found;
  }
  throw Exception("unknown command " + command);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: mime_bench COMMAND BOX [ARG]\n");
    return 2;
  }
  std::vector<std::string> args(argv + 1, argv + argc);
  bench::TBenchPrompt prompt;
  try {
    auto t0 = std::chrono::steady_clock::now();
    long result = Run(args, prompt);
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - t0;
    std::printf("%.6f %ld %ld\n", took.count(), bench::PeakKb(), result);
  } catch (const Exception& e) {
    std::fprintf(stderr, "mime_bench: %s\n", e.Message().c_str());
    return 1;
  }
  return 0;
}
