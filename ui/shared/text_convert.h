#pragma once
// The one place where the system's bytes (GB18030) become QString and back. Mail text,
// names and the table texts all pass here; an invalid sequence becomes U+FFFD and every
// other character is kept. Qt's own codecs are never used for mail text.

#include <QString>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "resources/text_table.h"

namespace kestrel::ui {

QString ToQt(std::string_view systemText);
std::string FromQt(const QString& text);

// The table text `number`, as the windows show it.
QString T(uint32_t number);
// The table text `number` with its "%d"/"%s" filled in.
QString T(uint32_t number, std::initializer_list<TTextArg> args);

}  // namespace kestrel::ui
