#pragma once
// Printing selected messages: a preview of the pages first, from which they go to a
// printer (the desktop's print dialog, which also prints to a file) or straight into a
// PDF file, so that a machine without printers can print too. While the pages go out,
// the printing window shows the page and offers Cancel.

#include <QDialog>

#include <functional>
#include <memory>

#include "ui/print/message_printer.h"

class QPrinter;
class QPrintPreviewWidget;
class QPushButton;

namespace kestrel::ui {

class TWindowPump;

class TPrintPreviewDialog final : public QDialog {
  Q_OBJECT
 public:
  // `printer` is kept by the caller between print commands (its choices stay).
  TPrintPreviewDialog(TPrintJob job, QPrinter& printer, const TSetupManager& setup,
                      TPrompt& prompt, TWindowPump& pump, QWidget* parent = nullptr);
  ~TPrintPreviewDialog() override;

  // Prints the job on the printer as it is set, with the printing window; false when the
  // user cancelled.
  bool PrintNow();
  // Prints into the PDF file `fileName`.
  bool PrintToPdf(const QString& fileName);

  // The file dialog for the PDF file, replaced by the tests.
  std::function<QString()> ChoosePdfFile;
  QPrintPreviewWidget* Preview() const { return preview_; }

 private:
  void ChoosePrinter();
  void SavePdf();

  TPrintJob job_;
  QPrinter& printer_;
  const TSetupManager& setup_;
  TPrompt& prompt_;
  TWindowPump& pump_;
  QPrintPreviewWidget* preview_;
  QPushButton* BtnPrint;
  QPushButton* BtnPdf;
  QPushButton* BtnClose;
};

}  // namespace kestrel::ui
