#pragma once
// The file system builder window: the builder panel, files dropped onto it from the
// desktop's file manager, and the two buttons that build the data track or clear it.
#include <QStringList>
#include <QWidget>
#include <functional>

class QFileDialog;
class QLabel;
class QPushButton;
class TVisualFileSystemBuilder;
namespace qv {
class FileDropTarget;
}

class TFileSystemBuilderForm : public QWidget {
  Q_OBJECT
 public:
  explicit TFileSystemBuilderForm(QWidget* owner = nullptr);
  ~TFileSystemBuilderForm() override;

  QLabel* TopLabel = nullptr;
  TVisualFileSystemBuilder* VisualFileSystemBuilder = nullptr;
  QPushButton* BuildButton = nullptr;
  QPushButton* ClearBtn = nullptr;
  qv::FileDropTarget* DropFileTarget = nullptr;
  // Asks for the image file's name ("ISO|*.ISO"); empty when the user cancels. Tests
  // replace it.
  std::function<QString()> SaveDialog;

  void FormCreate();
  void FormDestroy();
  void DropFileTargetDrop(const QStringList& files);
  void BuildButtonClick();
  void ClearBtnClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

// The window, created at program start and kept for the whole run.
extern TFileSystemBuilderForm* FileSystemBuilderForm;
