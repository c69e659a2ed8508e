#pragma once
// The attachment chooser: the folders and files of the disk on the left, the chosen
// attachments on the right (shown by file name, the path as tooltip). "添加 ->" adds the
// selected files, each once; "<- 移走" takes the selected attachments away.

#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;
class QTreeView;
class QFileSystemModel;

namespace kestrel::ui {

class TAttachmentListDialog final : public QDialog {
  Q_OBJECT
 public:
  explicit TAttachmentListDialog(const QStringList& files, QWidget* parent = nullptr);

  QStringList Files() const;
  // Adds the paths not listed yet, in order.
  void AddFiles(const QStringList& paths);
  // Shows the folder of `path` in the file list.
  void ShowFolder(const QString& path);

  QTreeView* FileList() const { return LB_files; }
  QListWidget* AttachList() const { return LB_attach; }
  QPushButton* AddButton() const { return BtnAdd; }
  QPushButton* RemoveButton() const { return BtnRemove; }

 private:
  void FocusedFileChanged();
  void AddSelected();
  void RemoveSelected();

  QFileSystemModel* model_;
  QTreeView* LB_files;
  QLabel* L_fname;
  QListWidget* LB_attach;
  QPushButton* BtnAdd;
  QPushButton* BtnRemove;
};

}  // namespace kestrel::ui
