/*
 * Lets the user gather files from a tree of the disk into a list of attachments. The list widget
 * itself is the only store: every item carries its full path under Qt::UserRole, AddFiles writes
 * it and Files reads it back. Paths come in from the caller, the add button or a double click, and
 * all of them pass through AddFiles, which drops repeats. The caller reads Files after the dialog
 * was accepted.
 */
#include "ui/compose/attachment_list_dialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "resources/text_ids.h"
#include "ui/dialogs/dialog_buttons.h"
#include "ui/shared/text_convert.h"

namespace kestrel::ui {

TAttachmentListDialog::TAttachmentListDialog(const QStringList& files, QWidget* parent)
    : QDialog(parent),
      model_(new QFileSystemModel(this)),
      LB_files(new QTreeView(this)),
      L_fname(new QLabel(this)),
      LB_attach(new QListWidget(this)),
      BtnAdd(new QPushButton(T(text::kButtonAdd), this)),
      BtnRemove(new QPushButton(T(text::kButtonRemove), this)) {
  setObjectName(QStringLiteral("TDlg_selfile"));
  setWindowTitle(T(text::kTitleSelectAttachments));
  model_->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden);
  model_->setRootPath(QDir::rootPath());
  LB_files->setObjectName(QStringLiteral("LB_files"));
  LB_files->setModel(model_);
  LB_files->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Only the name column stays; the loop starts at 1 to leave it alone.
  for (int column = 1; column < model_->columnCount(); ++column) LB_files->hideColumn(column);
  LB_files->header()->hide();
  LB_attach->setObjectName(QStringLiteral("LB_attach"));
  LB_attach->setSelectionMode(QAbstractItemView::ExtendedSelection);
  BtnAdd->setObjectName(QStringLiteral("BtnAdd"));
  BtnRemove->setObjectName(QStringLiteral("BtnRemove"));
  // Nothing is chosen on either side yet. FocusedFileChanged enables adding, a click on an
  // attachment enables removing.
  BtnAdd->setEnabled(false);
  BtnRemove->setEnabled(false);
  L_fname->setObjectName(QStringLiteral("L_fname"));

  auto* buttons = new QVBoxLayout;
  buttons->addStretch();
  buttons->addWidget(BtnAdd);
  buttons->addWidget(BtnRemove);
  buttons->addStretch();
  auto* fileName = new QHBoxLayout;
  auto* sFile = new QLabel(T(text::kLabelFileName), this);
  sFile->setObjectName(QStringLiteral("L_sFile"));
  fileName->addWidget(sFile);
  fileName->addWidget(L_fname, 1);
  auto* grid = new QGridLayout(this);
  grid->addLayout(fileName, 0, 0);
  auto* listTitle = new QLabel(T(text::kLabelAttachmentList), this);
  listTitle->setObjectName(QStringLiteral("L_filelist"));
  listTitle->setBuddy(LB_attach);
  grid->addWidget(listTitle, 0, 2);
  grid->addWidget(LB_files, 1, 0);
  grid->addLayout(buttons, 1, 1);
  grid->addWidget(LB_attach, 1, 2);
  grid->addWidget(MakeOkCancel(*this).box, 2, 0, 1, 3);
  LB_files->setAccessibleName(T(text::kLabelFileName));
  resize(620, 360);

  // The selection model belongs to the model set above and is replaced by another setModel, so
  // this connection has to come after that call.
  connect(LB_files->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &TAttachmentListDialog::FocusedFileChanged);
  connect(LB_files, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
    // A double click on a folder is left to the tree, which opens or closes it.
    if (!model_->isDir(index)) AddSelected();
  });
  connect(BtnAdd, &QPushButton::clicked, this, &TAttachmentListDialog::AddSelected);
  connect(BtnRemove, &QPushButton::clicked, this, &TAttachmentListDialog::RemoveSelected);
  connect(LB_attach, &QListWidget::itemClicked, this, [this] { BtnRemove->setEnabled(true); });
  AddFiles(files);
  // Starts where the last attachment came from, or in the home folder when there is none.
  ShowFolder(files.isEmpty() ? QDir::homePath() : files.back());
}

QStringList TAttachmentListDialog::Files() const {
  QStringList files;
  for (int row = 0; row < LB_attach->count(); ++row)
    files << LB_attach->item(row)->data(Qt::UserRole).toString();
  return files;
}

void TAttachmentListDialog::AddFiles(const QStringList& paths) {
  // The list of known paths grows inside the loop, so a path given twice in one call is added once
  // as well. Whole paths are compared as text: two files of the same name in different folders are
  // both listed, and the tooltip tells them apart.
  QStringList known = Files();
  for (const QString& path : paths) {
    if (known.contains(path)) continue;
    known << path;
    auto* item = new QListWidgetItem(QFileInfo(path).fileName(), LB_attach);
    item->setData(Qt::UserRole, path);
    item->setToolTip(path);
  }
}

void TAttachmentListDialog::ShowFolder(const QString& path) {
  const QFileInfo info(path);
  // A path that is not an existing folder, so also a missing file, leads to the folder that would
  // contain it.
  const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
  const QModelIndex index = model_->index(folder);
  LB_files->setCurrentIndex(index);
  LB_files->expand(index);
  LB_files->scrollTo(index);
}

// Follows the current item, not the selection. On a folder the name is empty, which clears the
// label and disables the add button.
void TAttachmentListDialog::FocusedFileChanged() {
  const QModelIndex current = LB_files->currentIndex();
  const QString name = current.isValid() && !model_->isDir(current) ? model_->fileName(current)
                                                                     : QString();
  L_fname->setText(name);
  BtnAdd->setEnabled(!name.isEmpty());
}

void TAttachmentListDialog::AddSelected() {
  QStringList paths;
  for (const QModelIndex& index : LB_files->selectionModel()->selectedRows()) {
    // An extended selection may include folders; they are passed over, never added with their
    // contents.
    if (!model_->isDir(index)) paths << model_->filePath(index);
  }
  AddFiles(paths);
}

void TAttachmentListDialog::RemoveSelected() {
  // selectedItems returns a list of its own, and deleting an item takes it out of the widget, so
  // no separate removal is needed.
  qDeleteAll(LB_attach->selectedItems());
  // The deleted items were the selection, so there is nothing left to remove until the next click.
  BtnRemove->setEnabled(false);
}

}  // namespace kestrel::ui
