#pragma once
// A plain-text rendering of an HTML body, for messages whose only readable part is HTML.
// Tags are dropped (the contents of script, style and head with them), entities are
// decoded into the system set, white space is collapsed as a browser would, and block
// elements start new lines, and a link's target follows its text in angle brackets.
// Nothing is fetched and no markup is interpreted beyond that.

#include <string>
#include <string_view>

namespace kestrel {

// `html` is in the system set; the result is too, with CR LF line ends and no empty line
// at its start or end.
std::string HtmlToText(std::string_view html);

}  // namespace kestrel
