#pragma once
// The identity of a message on a server that gives none (no UIDL): a digest of its header
// block, which stays the same for as long as the message is on the server. Kept in the
// connection's identifier file beside real identifiers, from which its prefix tells it
// apart.

#include <string>
#include <string_view>

namespace kestrel {

class TStream;

// "header-digest:" and 32 hexadecimal digits of the header block at the start of `text`
// (up to and including its empty line, or all of a text that has none). The stream's
// position is left at the start.
std::string HeaderDigest(TStream& text);

// True for an identifier that HeaderDigest made.
bool IsHeaderDigest(std::string_view identifier);

}  // namespace kestrel
