#pragma once
// The search of a whole mailbox for a text, as the command line runs it: every present
// message tested as TMessageSearch::Matches tests it (case ignored, body included).
//
// Nothing is held per message: the index is read in blocks, the texts through a buffer
// that is used again (TBoxTexts), and most messages are ruled out on their raw bytes
// (TMessagePrefilter) without decoding. A large mailbox is searched on several threads, each
// taking runs of every block in turn while the calling thread reads the index on into the
// next block; what they find is reported on the calling thread in file order, as a search on
// one thread reports it.

#include <cstddef>
#include <functional>
#include <string_view>

namespace kestrel {

class TMailBox;
struct TIdxRecord;

// Calls `hit` with the record of every present message of `box` whose From, To, Cc or
// Subject field or decoded body holds `text` (or, for a message the decoder refuses, its
// stored bytes), in file order, and returns how many messages the decoder refused. A
// record that points outside the box file raises EFileException kRead once the hits
// before it are reported.
size_t SearchMailbox(TMailBox& box, std::string_view text,
                     const std::function<void(const TIdxRecord&)>& hit);

}  // namespace kestrel
