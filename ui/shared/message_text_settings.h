#pragma once
// The message text of a viewer or a compose window follows the settings as they change: the
// message font and word wrap.

#include <QPlainTextEdit>

#include "settings/setup_manager.h"
#include "settings/window_hub.h"

namespace kestrel::ui {

void ApplyWordwrap(QPlainTextEdit& text, bool wrap);
// Applies a change of the message font or of word wrap; other changes leave the text alone.
void FollowSettingChange(QPlainTextEdit& text, const TSetupManager& setup, TSettingChange change);

}  // namespace kestrel::ui
