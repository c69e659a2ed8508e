/*
 * Converts text between the system's bytes and QString with UTF-8 as the step between, so that the
 * charset functions do the real work.
 */
#include "ui/shared/text_convert.h"

#include "text/charset.h"

namespace kestrel::ui {

QString ToQt(std::string_view systemText) {
  const std::string utf8 = charset::SystemToUtf8(systemText);
  // The length is passed along, so a NUL inside the text does not end it.
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string FromQt(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return charset::Utf8ToSystem(
      std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

QString T(uint32_t number) { return ToQt(LoadText(number)); }

QString T(uint32_t number, std::initializer_list<TTextArg> args) {
  return ToQt(LoadFormat(number, args));
}

}  // namespace kestrel::ui
