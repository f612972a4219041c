#pragma once
// A file dialog answered as a keyboard user answers it: the path typed into its name
// field key by key, so that the field's completion list opens, and Return pressed at
// once, with the list still open (the keys go to the open list first).
#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTest>

namespace qv::test {

// False when the dialog has no name field, its completion list never opened, or Return
// did not end the dialog (it is then cancelled, so no test waits on it for ever).
inline bool typePathWithCompletion(QFileDialog& dialog, const QString& path) {
  auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  if (!edit || !edit->completer() || path.isEmpty()) {
    dialog.reject();
    return false;
  }
  // The dialog reads folders in the background; the list opens once the folder's names
  // are read, as it does for a user who types at a human pace.
  if (auto* model = dialog.findChild<QFileSystemModel*>()) {
    const QModelIndex folder = model->index(QFileInfo(path).absolutePath());
    if (model->canFetchMore(folder)) model->fetchMore(folder);
    QTest::qWaitFor([&] { return model->rowCount(folder) > 0; }, 10000);
  }
  edit->setFocus();
  // All but the last key as pasted: typed one by one faster than the dialog reads the
  // folders on the way, the keys would select entries of its list instead.
  edit->setText(path.chopped(1));
  // The list opens on a key typed once the folder's names are read (the dialog reads
  // them in the background): the last key again until it does.
  QAbstractItemView* list = edit->completer()->popup();
  bool open = false;
  for (int attempt = 0; attempt < 20 && !open; ++attempt) {
    QTest::keyClicks(edit, path.right(1));
    open = QTest::qWaitFor([list] { return list->isVisible(); }, 500);
    if (!open) QTest::keyClick(edit, Qt::Key_Backspace);
  }
  if (open) {
    QWidget* keys = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : list;
    QTest::keyClick(keys, Qt::Key_Return);
    if (QTest::qWaitFor([&dialog] { return !dialog.isVisible(); }, 10000)) return true;
  }
  dialog.reject();
  return false;
}

// A popup of the program still shown (a menu, a drop-down or completion list); null
// when none is.
inline QWidget* shownPopup() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowType() == Qt::Popup) return w;
  return nullptr;
}

}  // namespace qv::test
