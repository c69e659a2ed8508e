/*
 * Sets the message font and the line wrapping of a plain text edit, once when its window is built
 * and again for each change the hub reports.
 */
#include "ui/shared/message_text_settings.h"

#include "ui/shared/setting_font.h"

namespace kestrel::ui {

void ApplyWordwrap(QPlainTextEdit& text, bool wrap) {
  text.setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void FollowSettingChange(QPlainTextEdit& text, const TSetupManager& setup, TSettingChange change) {
  switch (change) {
    case TSettingChange::kMessageFont: text.setFont(SettingFont(setup, TFontKind::kMessage)); break;
    case TSettingChange::kWordwrapOn:
    case TSettingChange::kWordwrapOff:
      // The change itself carries the new wrap state, so the setup is not read here.
      ApplyWordwrap(text, change == TSettingChange::kWordwrapOn);
      break;
    default: break;
  }
}

}  // namespace kestrel::ui
