#pragma once
// The OK and Cancel buttons of the small dialogs: captions 610 and 611, OK the default.

class QDialog;
class QDialogButtonBox;
class QPushButton;

namespace kestrel::ui {

struct TDialogButtons {
  QDialogButtonBox* box;
  QPushButton* ok;
  QPushButton* cancel;
};

// OK accepts and Cancel rejects `dialog`, unless the caller connects OK elsewhere.
TDialogButtons MakeOkCancel(QDialog& dialog, bool connectOk = true);

}  // namespace kestrel::ui
