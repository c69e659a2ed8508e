#pragma once
// TMailboxNameDialog: the name of a new mailbox, or the new name of one. OK checks the name
// first: an empty one, or one that an existing mailbox has (letter case aside), is
// refused with a warning and the dialog stays open.

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;

namespace kestrel {
class TBoxRegistry;
}

namespace kestrel::ui {

class TMailboxNameDialog final : public QDialog {
  Q_OBJECT

 public:
  TMailboxNameDialog(const TBoxRegistry& registry, QWidget* parent = nullptr);

  // Shows `prompt` with `name` filled in; true on OK with the checked name (system
  // character set) in `name`.
  bool Ask(const QString& prompt, std::string& name);

  void accept() override;  // OK: the checks first

  QLabel* L_prompt;
  QLineEdit* Edit1;

 private:
  const TBoxRegistry& registry_;
};

}  // namespace kestrel::ui
