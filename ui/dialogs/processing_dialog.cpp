#include "ui/dialogs/processing_dialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "settings/pump.h"
#include "ui/shared/dialog_frame.h"

namespace kestrel::ui {
namespace {

// Hides the dialog however the step ends.
class TShown {
 public:
  explicit TShown(QDialog& dialog) : dialog_(dialog) { dialog_.show(); }
  ~TShown() { dialog_.hide(); }
  TShown(const TShown&) = delete;
  TShown& operator=(const TShown&) = delete;

 private:
  QDialog& dialog_;
};

}  // namespace

TProcessingDialog::TProcessingDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TDlg_processing"));
  setWindowTitle(QStringLiteral("Kestrel"));
  // The step runs from the command itself: nothing else of the program takes input
  // meanwhile, and the dialog has no button to close it early.
  setWindowModality(Qt::ApplicationModal);
  setWindowFlag(Qt::WindowCloseButtonHint, false);
  L_caption = new QLabel(this);
  L_caption->setObjectName(QStringLiteral("L_caption"));
  Gauge = new QProgressBar(this);
  Gauge->setObjectName(QStringLiteral("Gauge"));
  Gauge->setRange(0, 100);
  Gauge->setMinimumWidth(280);
  L_caption->setBuddy(Gauge);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(L_caption);
  layout->addWidget(Gauge);
}

void TProcessingDialog::Run(
    const QString& caption, TPump& pump,
    const std::function<void(const std::function<void(int percent)>&)>& step) {
  L_caption->setText(caption);
  Gauge->setAccessibleName(caption);
  Gauge->setValue(0);
  FixDialog(*this);
  const TShown shown(*this);
  pump.Pump();
  step([&](int percent) {
    if (percent == Gauge->value()) return;
    Gauge->setValue(percent);
    pump.Pump();
  });
}

}  // namespace kestrel::ui
