#pragma once
// The stand-alone layout window: one layout component, filled by its menu, by files
// dropped onto it, or by the file the main window hands over before showing it.
#include <QStringList>
#include <QWidget>

class QFrame;
class TVisualCueBurner;
namespace qv {
class FileDropTarget;
}

class TVisualCueForm : public QWidget {
  Q_OBJECT
 public:
  explicit TVisualCueForm(QWidget* owner = nullptr);
  ~TVisualCueForm() override;

  QFrame* Panel1 = nullptr;
  TVisualCueBurner* VisualCueBurner = nullptr;
  qv::FileDropTarget* DropFileTarget = nullptr;

  void FormCreate();
  void FormDestroy();
  void FormShow();
  void DropFileTargetDrop(const QStringList& files);
  // Loads the handed-over cue sheet; no control calls it.
  void Button1Click();

 protected:
  void showEvent(QShowEvent* event) override;
  // Closing during a burn asks whether to cancel it.
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};
